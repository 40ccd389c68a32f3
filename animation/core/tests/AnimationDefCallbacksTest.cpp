/*
 * Tests that definition blocks gain, keep and lose their runtime objects correctly while blocks
 * are created, put in arrays, removed, folded into a flat image and unfolded again. The fixture
 * sets up schemas and callbacks anew for each test, and its helpers carry a chore set from XML
 * text to a Definition and on to a folded Blob. The folding tests walk that image through offsets
 * that count from their own slot, unfold it in place and then read the same fields as plain
 * pointers.
 */
#include "animation/core/AnimationDefCallbacks.h"
#include "animation/core/BlockConnection.h"
#include "animation/core/BlockEvent.h"
#include "animation/core/BlockModifier.h"
#include "animation/core/BlockSelecter.h"
#include "animation/core/ChoreSet.h"
#include "animation/core/Constraint.h"
#include "animation/core/ParamMaps.h"
#include "animation/core/TimewarpCurve.h"
#include "animation/core/tests/DefXmlWriter.h"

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
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

using namespace Def;
using namespace Morvek::Animation;

// A block class that counts its live objects, in place of the core's.
class CountedBlock : public Block {
public:
    explicit CountedBlock(const DefAdopt& adopt) : Block(adopt) { ++sLive; }
    ~CountedBlock() override { --sLive; }
    // Shared by the whole process, so SetUp resets it. At the end of a test a value above zero
    // means a leaked object, one below zero an object deleted twice.
    static inline int sLive = 0;
};

// Schemas and callbacks are global state that a test may change, as the one that puts CountedBlock
// in place of Block does, so they are cleared both before and after each test.
class AnimationDefCallbacksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearDefSchemas();
        // The callbacks are entries of the schema's types, so the schema has to be registered
        // before them.
        RegisterChoreSetSchema();
        RegisterAnimationDefCallbacks();
        CountedBlock::sLive = 0;
    }
    void TearDown() override
    {
        EXPECT_EQ(CountedBlock::sLive, 0);
        ClearDefSchemas();
        ResetDefAssetRegistry();
    }

    // A chore set of two chores, the first with two blocks (one with events,
    // a modifier and a plant constraint) and a block group.
    static std::string ChoreSetXml()
    {
        // Each Open nests until its Close, so the calls mirror the element tree. The values given
        // here (loop count 2, bone 5, the two enum words, the names) are read back by the folding
        // test, so both have to change together.
        animtest::DefXmlWriter w;
        w.Open("RAnimChoreFile").Open("mChores");
        w.Open("RAnimChore").Value("mName", "walk").Value("mNameCrc", "11").Open("mBlocks");
        w.Open("RAnimBlock").Value("mName", "start").Value("mLoopCount", "2").Open("mEvents");
        // Enum fields are written as words and stored as numbers: "Window Begin" is read back as
        // 3, and "Splice" further down as 1.
        w.Open("RAnimBlockEvent").Value("mEventU", "0.5").Value("mWindowType", "Window Begin").Close();
        // The first Close ends mEvents, which the line above left open; the two at the end finish
        // the modifier and then its list.
        w.Close().Open("mModifiers").Open("RAnimBlockModifierIK").Value("mWhenActive", "Always").Close().Close();
        w.Open("mConstraints").Open("RAnimPlantConstraint").Value("mBone", "5").Close().Close();
        w.Open("mConnections").Open("RAnimBlockConnection").Value("mTransitionType", "Splice").Close().Close();
        w.Close();  // RAnimBlock
        w.Open("RAnimBlock").Value("mName", "loop").Close();
        // Ends mBlocks before the groups open, so that mBlockGroups is a field of the chore and
        // not of a block.
        w.Close().Open("mBlockGroups").Open("RAnimBlockGroup").Value("mName", "all").Close().Close();
        w.Close();  // RAnimChore
        w.Open("RAnimChore").Value("mName", "idle").Close();
        w.Close().Close();
        return w.Text();
    }

    // Parses the text into a new Definition, or gives null when the reader refuses it, so callers
    // assert on the result first. The caller owns the record and ends it with DefinitionDelete.
    static Definition* ReadChoreSet(const std::string& text)
    {
        Definition* record = nullptr;
        DefAssetNames names;
        if (!DefXMLReadFile(&record, DefTypeFromName("DT_RANIM_CHORE_SET_FILE"), "test.choreset.xml", &names, text.c_str(), text.size(), true))
            return nullptr;
        return record;
    }

    // The target of a folded pointer slot: its low word is an offset from
    // the slot (the slot itself for a null pointer).
    static char* Resolve(void* slot)
    {
        // Copied out with memcpy because the slot is declared as a pointer of some other type;
        // reading it through an int32_t pointer would break the aliasing rules.
        int32_t offset;
        std::memcpy(&offset, slot, sizeof offset);
        // The offset is signed and is widened as such, so a target may lie before its slot: an
        // offset of -16 gives the address 16 bytes below it.
        return reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(slot) + uintptr_t(intptr_t(offset)));
    }

    // A folded image of the definition, in memory the test owns.
    struct Blob {
        // The image as the fold wrote it. Tests damage and unfold the copy in data, so this one
        // gives the size and keeps its contents.
        std::vector<uint8_t> bytes;
        void* data = nullptr;
        // Frees the image's memory alone. Objects made by unfolding it have to be released before
        // the blob goes out of scope.
        ~Blob() { jov_free(data); }
        Definition* Record() const { return static_cast<Definition*>(data); }
        size_t Size() const { return bytes.size(); }
    };
    // Hands the image back through a parameter because ASSERT_TRUE can only be used in a function
    // that returns void.
    static void Fold(const Definition* record, Blob& blob)
    {
        ASSERT_TRUE(DefFoldDefinition(record, ASSET_TYPE_CHORE_SET, blob.bytes));
        // Unfolding works in place, so the image gets an allocation of its own from jov_alloc,
        // which the destructor of Blob matches with jov_free.
        blob.data = jov_alloc(16, blob.bytes.size(), jov::AllocCategory(14), "blob", __FILE__, __LINE__);
        std::memcpy(blob.data, blob.bytes.data(), blob.bytes.size());
    }
};

TEST_F(AnimationDefCallbacksTest, EveryWrappedTypeMakesItsOwnRuntimeClass)
{
    struct Case {
        const char* type;
        // A type_info can't be copied, so the table holds references; what typeid refers to lives
        // until the program ends.
        const std::type_info& object;
    };
    const Case cases[] = {
        {"DT_RANIM_TIMEWARP_CURVE", typeid(TimewarpCurve)},
        {"DT_RANIM_BLOCK_REGISTRATION", typeid(BlockRegistration)},
        {"DT_RANIM_AUTO_TRANSITION", typeid(AutoTransition)},
        {"DT_RANIM_AUTO_TRANSITION_FROM_U", typeid(AutoTransitionFromU)},
        {"DT_RANIM_BLOCK_INITIALIZER", typeid(BlockInitializer)},
        {"DT_RANIM_BLOCK_INIT_COPY_PARAMS", typeid(BlockInitCopyParams)},
        {"DT_RANIM_BLOCK_CONNECTION", typeid(BlockConnection)},
        {"DT_RANIM_PARAM_COMP_FIXED", typeid(ParamCompFixed)},
        {"DT_RANIM_PARAM_COMP_TURN_ANGLE", typeid(ParamCompTurnAngle)},
        {"DT_RANIM_BLOCK_SELECTER", typeid(BlockSelecter)},
        {"DT_RANIM_BLOCK_SELECTER_GRID", typeid(BlockSelecterGrid)},
        {"DT_RANIM_BLOCK_SELECTER_FROM_DESCRIPTORS", typeid(BlockSelecterFromDescriptors)},
        {"DT_RANIM_BLOCK_SELECTER_RANDOM", typeid(BlockSelecterRandom)},
        {"DT_RANIM_PARAM_MAP_GRID_1D", typeid(ParamMapGrid1D)},
        {"DT_RANIM_PARAM_MAP_GRID_2D", typeid(ParamMapGrid2D)},
        {"DT_RANIM_PARAM_MAP_GRID_3D", typeid(ParamMapGrid3D)},
        {"DT_RANIM_PARAM_MAP_HALF_UNIFORM_GRID_2D", typeid(ParamMapHalfUniformGrid2D)},
        {"DT_RANIM_BLOCK_EVENT", typeid(BlockEvent)},
        {"DT_RANIM_BLOCK_EVENT_FADE_IN", typeid(BlockEventFadeIn)},
        {"DT_RANIM_BLOCK_EVENT_FADE_OUT", typeid(BlockEventFadeOut)},
        {"DT_RANIM_CONSTRAINT", typeid(Constraint)},
        {"DT_RANIM_PLANT_CONSTRAINT", typeid(PlantConstraint)},
        {"DT_RANIM_GROUND_PLANT_CONSTRAINT", typeid(GroundPlantConstraint)},
        {"DT_RANIM_BLOCK_MODIFIER", typeid(BlockModifier)},
        {"DT_RANIM_BLOCK_MODIFIER_IK", typeid(BlockModifierIK)},
        {"DT_RANIM_BLOCK_MODIFIER_TRACK_TARGET", typeid(BlockModifierTrackTarget)},
        {"DT_RANIM_BLOCK_MODIFIER_OVERRIDE_TRANSFORM", typeid(BlockModifierOverrideTransform)},
        {"DT_RANIM_CHORE_SET", typeid(ChoreSet)},
        {"DT_RANIM_BLOCK", typeid(Block)},
        {"DT_RANIM_BLOCK_GROUP", typeid(BlockGroup)},
        {"DT_RANIM_CHORE", typeid(Chore)},
    };
    // Pins the length of the table, so a row lost by mistake is noticed. Wrapping one more type
    // takes a new row above and a new number here.
    EXPECT_EQ(std::size(cases), 31u);
    for (const Case& c : cases) {
        const BlockHandle made = BlockHandle::newDef(c.type);
        // Both this pointer and the object are asserted rather than expected, since the checks
        // that follow read through them.
        ASSERT_NE(made.mBlock, nullptr) << c.type;
        DefinitionWrapperBase* object = DefBlockObject(made.mBlock);
        ASSERT_NE(object, nullptr) << c.type;
        // typeid of the dereferenced base pointer gives the most derived class, so a type wired to
        // its base class fails: a plain BlockEvent made for DT_RANIM_BLOCK_EVENT_FADE_IN would not
        // compare equal.
        EXPECT_EQ(typeid(*object), c.object) << c.type;
        // Block and object point at each other: DefBlockObject leads one way and mDefBlock the
        // other. As nothing contains the new block yet, its object is the owner.
        EXPECT_EQ(object->mDefBlock, made.mBlock) << c.type;
        EXPECT_EQ(object->mDefType, DefTypeFromName(c.type)) << c.type;
        EXPECT_TRUE(object->mOwnsBlock) << c.type;
        EXPECT_TRUE(object->mOwnsMemory) << c.type;
        DefinitionFreeBlock(made.mBlock, made.mType, true);  // its object goes with it
    }
    // The heap-placed kinds are 16-aligned.
    for (const char* type : {"DT_RANIM_PLANT_CONSTRAINT", "DT_RANIM_GROUND_PLANT_CONSTRAINT", "DT_RANIM_BLOCK_MODIFIER_IK",
                             "DT_RANIM_BLOCK_MODIFIER_TRACK_TARGET", "DT_RANIM_BLOCK_MODIFIER_OVERRIDE_TRANSFORM"}) {
        const BlockHandle made = BlockHandle::newDef(type);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(DefBlockObject(made.mBlock)) % 16, 0u) << type;
        DefinitionFreeBlock(made.mBlock, made.mType, true);
    }
    // Bases whose objects are always of a derived type, and types without objects, get no callbacks.
    for (const char* type : {"DT_RANIM_PARAM_MAP", "DT_RANIM_PARAM_SETTER", "DT_RANIM_PARAM_COMPUTER", "DT_RANIM_CHORE_SET_FILE",
                             "DT_RANIM_TIMEWARP_BASE", "DT_RANIM_TQPAIR"}) {
        const DEF_MAP* m = DefGetType(DefTypeFromName(type));
        // The type's entry has to exist, so that the null callbacks below speak of a known type
        // without an object and not of a mistyped name.
        ASSERT_NE(m, nullptr) << type;
        EXPECT_EQ(m->mCreate, nullptr) << type;
        EXPECT_EQ(m->mFold, nullptr) << type;
    }
}

TEST_F(AnimationDefCallbacksTest, EventsModifiersAndConstraintsKnowTheirClassChain)
{
    struct Case {
        const char* type;
        const char* name;
        // The class itself or one of its bases: the first three rows ask about a base, the last
        // one about the very class.
        const AnimTypeInfo& isA;
    };
    const Case cases[] = {
        {"DT_RANIM_BLOCK_EVENT_FADE_IN", "BlockEventFadeIn", AnimTypes::BlockEvent},
        {"DT_RANIM_BLOCK_MODIFIER_TRACK_TARGET", "BlockModifierTrackTarget", AnimTypes::BlockModifier},
        {"DT_RANIM_GROUND_PLANT_CONSTRAINT", "GroundPlantConstraint", AnimTypes::PlantConstraint},
        {"DT_RANIM_CONSTRAINT", "Constraint", AnimTypes::Constraint},
    };
    for (const Case& c : cases) {
        const BlockHandle made = BlockHandle::newDef(c.type);
        // The cast goes sideways from the wrapper base to TypedObject and gives null for an object
        // whose class doesn't derive from it.
        const auto* object = dynamic_cast<const TypedObject*>(DefBlockObject(made.mBlock));
        ASSERT_NE(object, nullptr) << c.type;
        EXPECT_STREQ(object->GetTypeName(), c.name);
        // The id is the CRC of the same name that GetTypeName returns, so renaming a class changes
        // its id as well.
        EXPECT_EQ(object->GetTypeId(), NameCrc(c.name));
        EXPECT_TRUE(object->IsOfType(c.isA)) << c.type;
        DefinitionFreeBlock(made.mBlock, made.mType, true);
    }
    const BlockHandle plant = BlockHandle::newDef("DT_RANIM_PLANT_CONSTRAINT");
    // The relation runs one way: a ground plant constraint is a plant constraint, but a plain one
    // is not a ground plant constraint.
    EXPECT_FALSE(dynamic_cast<const TypedObject*>(DefBlockObject(plant.mBlock))->IsOfType(AnimTypes::GroundPlantConstraint));
    DefinitionFreeBlock(plant.mBlock, plant.mType, true);
}

TEST_F(AnimationDefCallbacksTest, PlantConstraintsStartWithoutAJointArray)
{
    for (const char* typeName : {"DT_RANIM_PLANT_CONSTRAINT", "DT_RANIM_GROUND_PLANT_CONSTRAINT"}) {
        const DefTypeHandle type = DefTypeFromName(typeName);
        // The block is made first and DefCallCreate runs as a separate step, which leaves room to
        // put a stale value in the block before the callback sees it.
        auto* block = static_cast<DefRAnimPlantConstraint*>(DefinitionNewBlock(type, false));
        int stale = 0;
        block->mJoints = &stale;  // what a stored block may hold in the runtime word
        DefCallCreate(type, block);
        ASSERT_NE(block->mObject, nullptr) << typeName;
        // The create callback has to clear the old pointer. Here it refers to a local variable,
        // and code that later took it for a joint array would read or free memory that isn't one.
        EXPECT_EQ(block->mJoints, nullptr) << typeName;
        DefinitionFreeBlock(block, type, true);
    }
}

TEST_F(AnimationDefCallbacksTest, ArraysTakeOverTheirBlocksAndRecordTheirParent)
{
    // Takes the place of the callbacks set up for this type, so newDef below makes CountedBlock
    // objects. SetUp of the next test puts the usual ones back.
    RegisterDefParentCallbacks<DefRAnimBlock, CountedBlock>("DT_RANIM_BLOCK");
    auto* chore = new Chore();
    // A Chore made with new brings its own block, and a handle over that block and its type
    // reaches the array by field name.
    FieldHandle blocks = BlockHandle{chore->mDefType, chore->mDefBlock}.find("mBlocks");
    ASSERT_FALSE(blocks.IsEmpty());
    std::vector<CountedBlock*> children;
    for (int i = 0; i < 3; ++i) {
        const BlockHandle made = BlockHandle::newDef("DT_RANIM_BLOCK");
        auto* child = dynamic_cast<CountedBlock*>(DefBlockObject(made.mBlock));
        ASSERT_NE(child, nullptr);
        EXPECT_TRUE(child->mOwnsBlock);
        EXPECT_EQ(child->ParentBlock(), nullptr);
        // Adding moves ownership from the object to the array and records the chore's block as
        // parent. The object itself stays the same, so the pointer kept in children remains good.
        blocks.addItem(made.mType, made.mBlock);
        EXPECT_FALSE(child->mOwnsBlock);
        EXPECT_EQ(child->ParentBlock(), chore->mDefBlock);
        children.push_back(child);
    }
    EXPECT_EQ(CountedBlock::sLive, 3);

    // Removing an element hands its block back: its object frees it.
    void* removed = children[1]->mDefBlock;
    // The element leaves the array but its object lives on, so children[1] can still be read, and
    // has to be deleted, below. The array keeps children 0 and 2.
    blocks.remove(1, false);
    EXPECT_TRUE(children[1]->mOwnsBlock);
    EXPECT_EQ(DefBlockParent(removed), nullptr);
    EXPECT_EQ(chore->Block()->mBlocksCount, 2u);
    delete children[1];
    EXPECT_EQ(CountedBlock::sLive, 2);

    // Deleting the parent frees each remaining child and its block once.
    delete chore;
    EXPECT_EQ(CountedBlock::sLive, 0);
}

TEST_F(AnimationDefCallbacksTest, CallbacksOnABlockWithoutAnObjectLeaveIt)
{
    // A zeroed block on the stack, so mObject is null and nothing in it may be freed. The
    // callbacks are called directly through the type's entry.
    DefRAnimBlock bare{};
    int parent = 0;
    // The address of a local int is enough for a parent, as the callbacks are to store or clear
    // this word and not to read through it.
    bare.mParent = &parent;
    const DEF_MAP* m = DefGetType(DefTypeFromName("DT_RANIM_BLOCK"));
    m->mDelete(&bare);
    EXPECT_EQ(bare.mObject, nullptr);
    // The delete callback is concerned with the object alone and leaves the parent word as it
    // found it.
    EXPECT_EQ(bare.mParent, &parent);
    m->mAddItem(&bare, &parent, nullptr, 0);  // only the parent word changes
    EXPECT_EQ(bare.mParent, &parent);
    m->mRemoveItem(&bare, &parent, nullptr, 0);
    EXPECT_EQ(bare.mParent, nullptr);
    // Null is a permitted argument for both the delete and the fold callback; reaching the end of
    // the test is the check.
    m->mDelete(nullptr);
    m->mFold(nullptr);
}

TEST_F(AnimationDefCallbacksTest, FoldingKeepsParentsAsOffsetsAndUnfoldingMakesNewObjects)
{
    Definition* record = ReadChoreSet(ChoreSetXml());
    ASSERT_NE(record, nullptr);
    const auto* file = static_cast<const DefRAnimChoreFile*>(record->mData);
    ASSERT_EQ(file->mChoresCount, 2u);
    const auto* walk = static_cast<const DefRAnimChore*>(file->mChores[0].mBlock);
    ASSERT_EQ(walk->mBlocksCount, 2u);
    const auto* start = static_cast<const DefRAnimBlock*>(walk->mBlocks[0].mBlock);
    // Reading the XML has already set the parent words: the block points to its chore, and the
    // chore to the file's block at the top.
    EXPECT_EQ(start->mParent, walk);
    EXPECT_EQ(walk->mParent, file);
    // mObject is cast to DefinitionWrapperBase first and only then narrowed with dynamic_cast,
    // which checks the class of the live object.
    Block* original = dynamic_cast<Block*>(static_cast<DefinitionWrapperBase*>(start->mObject));
    ASSERT_NE(original, nullptr);
    EXPECT_EQ(original->BlockClass(), NameCrc("Regular"));

    Blob blob;
    Fold(record, blob);
    // The source keeps its objects; the image holds none, and parents as offsets from their word.
    EXPECT_EQ(start->mObject, original);
    auto* folded = blob.Record();
    // Until the unfold, the image's pointer fields hold offsets, so each hop resolves the address
    // of a slot. Using mChores as it stands would not give a valid pointer.
    char* foldedFile = Resolve(&folded->mData);
    auto* foldedChores = reinterpret_cast<DefBlockArrayItem*>(Resolve(&reinterpret_cast<DefRAnimChoreFile*>(foldedFile)->mChores));
    auto* foldedWalk = reinterpret_cast<DefRAnimChore*>(Resolve(&foldedChores[0].mBlock));
    auto* foldedBlocks = reinterpret_cast<DefBlockArrayItem*>(Resolve(&foldedWalk->mBlocks));
    auto* foldedStart = reinterpret_cast<DefRAnimBlock*>(Resolve(&foldedBlocks[0].mBlock));
    EXPECT_EQ(foldedStart->mObject, nullptr);
    EXPECT_EQ(Resolve(&foldedStart->mParent), reinterpret_cast<char*>(foldedWalk));
    EXPECT_EQ(Resolve(&foldedWalk->mParent), foldedFile);
    int32_t offset;
    std::memcpy(&offset, &foldedStart->mParent, sizeof offset);
    // The raw word is the distance from the parent slot itself, not from the start of the image or
    // of the block. A chore that begins 200 bytes before the slot would be stored as -200.
    EXPECT_EQ(offset, int32_t(reinterpret_cast<char*>(foldedWalk) - reinterpret_cast<char*>(&foldedStart->mParent)));

    // The unfold rewrites the image in place, so the addresses resolved above stay good and can be
    // compared with the fields, which are plain pointers from here on.
    ASSERT_TRUE(DefinitionUnfold(folded, blob.Size(), ASSET_TYPE_CHORE_SET));
    EXPECT_EQ(folded->mData, foldedFile);
    EXPECT_EQ(foldedStart->mParent, foldedWalk);
    EXPECT_EQ(foldedWalk->mParent, foldedFile);
    auto* again = dynamic_cast<Block*>(static_cast<DefinitionWrapperBase*>(foldedStart->mObject));
    ASSERT_NE(again, nullptr);
    // Both objects are alive at this point, so different addresses prove that the unfold made a
    // new object and did not bring back the source's.
    EXPECT_NE(again, original);
    EXPECT_EQ(again->mDefBlock, foldedStart);
    EXPECT_EQ(again->ParentBlock(), foldedWalk);
    EXPECT_FALSE(again->mOwnsBlock);  // the image owns every block in it
    EXPECT_STREQ(foldedStart->mName, "start");
    EXPECT_EQ(foldedStart->mLoopCount, 2);
    // Every wrapped block of the image has its object again.
    ASSERT_EQ(foldedStart->mConstraintsCount, 1u);
    auto* plant = static_cast<DefRAnimPlantConstraint*>(foldedStart->mConstraints[0].mBlock);
    EXPECT_NE(dynamic_cast<PlantConstraint*>(static_cast<DefinitionWrapperBase*>(plant->mObject)), nullptr);
    EXPECT_EQ(plant->mBone, 5);
    auto* event = static_cast<DefRAnimBlockEvent*>(foldedStart->mEvents[0].mBlock);
    EXPECT_NE(dynamic_cast<BlockEvent*>(static_cast<DefinitionWrapperBase*>(event->mObject)), nullptr);
    EXPECT_EQ(event->mWindowType, 3);
    auto* modifier = static_cast<DefRAnimBlockModifier*>(foldedStart->mModifiers[0].mBlock);
    EXPECT_NE(dynamic_cast<BlockModifierIK*>(static_cast<DefinitionWrapperBase*>(modifier->mObject)), nullptr);
    auto* connection = static_cast<DefRAnimBlockConnection*>(foldedStart->mConnections[0].mBlock);
    EXPECT_EQ(connection->mTransitionType, 1);
    EXPECT_NE(dynamic_cast<BlockConnection*>(static_cast<DefinitionWrapperBase*>(connection->mObject)), nullptr);
    auto* group = static_cast<DefRAnimBlockGroup*>(foldedWalk->mBlockGroups[0].mBlock);
    EXPECT_EQ(group->mParent, foldedWalk);
    EXPECT_NE(dynamic_cast<BlockGroup*>(static_cast<DefinitionWrapperBase*>(group->mObject)), nullptr);

    // Has to come before the blob's destructor, which frees the memory that these objects point
    // into.
    DefReleaseBlobDefinition(folded);  // the image's objects go; nothing inside the image is freed
    DefinitionDelete(record);
}

// Damaged images: each is refused untouched or loads without reaching
// outside itself.
TEST_F(AnimationDefCallbacksTest, DamagedImagesAreRefusedOrStayInside)
{
    Definition* record = ReadChoreSet(ChoreSetXml());
    ASSERT_NE(record, nullptr);
    struct Case {
        const char* what;
        // Alters the folded image before the unfold and is given its size in bytes. unfolds is the
        // answer expected from DefinitionUnfold, and check looks at the result of an image that
        // loaded.
        std::function<void(Definition*, size_t)> damage;
        bool unfolds;
        std::function<void(Definition*)> check;
    };
    // These three helpers go through offsets, so they serve the damage steps only. The check steps
    // run after the unfold and follow plain pointers instead.
    auto file = [](Definition* r) { return reinterpret_cast<DefRAnimChoreFile*>(Resolve(&r->mData)); };
    auto walk = [&](Definition* r) {
        auto* chores = reinterpret_cast<DefBlockArrayItem*>(Resolve(&file(r)->mChores));
        return reinterpret_cast<DefRAnimChore*>(Resolve(&chores[0].mBlock));
    };
    auto start = [&](Definition* r) {
        auto* blocks = reinterpret_cast<DefBlockArrayItem*>(Resolve(&walk(r)->mBlocks));
        return reinterpret_cast<DefRAnimBlock*>(Resolve(&blocks[0].mBlock));
    };
    auto setOffset = [](void* slot, int64_t offset) {
        // Fills the whole eight-byte slot with the offset in its low word. Going through uint32_t
        // prevents sign extension: -1 becomes 0x00000000FFFFFFFF.
        const uint64_t word = uint64_t(uint32_t(int32_t(offset)));
        std::memcpy(slot, &word, sizeof word);
    };
    const Case cases[] = {
        {"chore count past the image", [&](Definition* r, size_t) { file(r)->mChoresCount = 100000; }, false, nullptr},
        {"block count past the image", [&](Definition* r, size_t) { walk(r)->mBlocksCount = 0x7FFFFFFF; }, false, nullptr},
        {"name pointing outside",
         [&](Definition* r, size_t size) { setOffset(&walk(r)->mName, int64_t(size) * 4); }, false, nullptr},
        {"unterminated name",
         [&](Definition* r, size_t size) {
             char* name = Resolve(&walk(r)->mName);
             // Overwrites everything from the name's first byte to the end of the image, so no
             // zero byte is left inside it to end the string.
             std::memset(name, 'x', reinterpret_cast<char*>(r) + size - name);
         },
         false, nullptr},
        {"parent outside the image",
         [&](Definition* r, size_t size) { setOffset(&start(r)->mParent, int64_t(size) + 4096); }, true,
         [&](Definition* r) {
             DefRAnimBlock* block = static_cast<DefRAnimBlock*>(
                 static_cast<DefRAnimChore*>(static_cast<DefRAnimChoreFile*>(r->mData)->mChores[0].mBlock)->mBlocks[0].mBlock);
             EXPECT_EQ(block->mParent, nullptr);  // not kept
             // An unusable parent costs the block only its parent word; its object is made all the
             // same.
             EXPECT_NE(block->mObject, nullptr);
         }},
        {"parent before the image",
         [&](Definition* r, size_t) { setOffset(&start(r)->mParent, -(int64_t(1) << 30)); }, true,
         [&](Definition* r) {
             // The damage offset, -(1 << 30), still fits in the signed 32-bit word, so the unfold
             // meets a true negative distance of one gibibyte and not a truncated one.
             auto* chore = static_cast<DefRAnimChore*>(static_cast<DefRAnimChoreFile*>(r->mData)->mChores[0].mBlock);
             EXPECT_EQ(static_cast<DefRAnimBlock*>(chore->mBlocks[0].mBlock)->mParent, nullptr);
             // One block was damaged, so its sibling in the same array still has the chore as
             // parent.
             EXPECT_EQ(static_cast<DefRAnimBlock*>(chore->mBlocks[1].mBlock)->mParent, chore);
         }},
        {"stale object word", [&](Definition* r, size_t) { std::memset(&start(r)->mObject, 0x5A, sizeof(void*)); }, true,
         [&](Definition* r) {
             auto* chore = static_cast<DefRAnimChore*>(static_cast<DefRAnimChoreFile*>(r->mData)->mChores[0].mBlock);
             auto* block = static_cast<DefRAnimBlock*>(chore->mBlocks[0].mBlock);
             // The damage set each byte of the word to 0x5A, which is no valid address. An object
             // that points back to the block shows that the word was replaced and not followed.
             EXPECT_EQ(static_cast<DefinitionWrapperBase*>(block->mObject)->mDefBlock, block);
         }},
    };
    for (const Case& c : cases) {
        Blob blob;
        // Each case folds the intact record again, so damage doesn't carry over from one case to
        // the next.
        Fold(record, blob);
        c.damage(blob.Record(), blob.Size());
        // Taken after the damage, because the comparison asks whether the unfold itself changed
        // anything.
        const std::vector<uint8_t> before(static_cast<uint8_t*>(blob.data), static_cast<uint8_t*>(blob.data) + blob.Size());
        const bool unfolded = DefinitionUnfold(blob.Record(), blob.Size(), ASSET_TYPE_CHORE_SET);
        EXPECT_EQ(unfolded, c.unfolds) << c.what;
        if (!unfolded) {
            EXPECT_EQ(std::memcmp(before.data(), blob.data, blob.Size()), 0) << c.what << ": refused images stay untouched";
            // A refused image was given no objects, so there is nothing to release; the blob frees
            // its memory.
            continue;
        }
        // A null entry becomes an empty std::function, and calling one throws.
        if (c.check)
            c.check(blob.Record());
        DefReleaseBlobDefinition(blob.Record());
    }
    DefinitionDelete(record);
}

TEST_F(AnimationDefCallbacksTest, UnknownEnumWordsInAFileLeaveTheirFieldAsItWas)
{
    animtest::DefXmlWriter w;
    w.Open("RAnimChoreFile").Open("mBlockConnections").Open("RAnimBlockConnection");
    w.Value("mTransitionType", "Sideways").Value("mConstraintMergeType", "Vazid").Close().Close().Close();
    Definition* record = ReadChoreSet(w.Text());
    ASSERT_NE(record, nullptr);
    const auto* file = static_cast<const DefRAnimChoreFile*>(record->mData);
    ASSERT_EQ(file->mBlockConnectionsCount, 1u);
    const auto* connection = static_cast<const DefRAnimBlockConnection*>(file->mBlockConnections[0].mBlock);
    EXPECT_EQ(connection->mTransitionType, 0);
    // The two fields start from different values, 0 and 1, so a reader that wrote zero for an
    // unknown word would pass the line above and fail here.
    EXPECT_EQ(connection->mConstraintMergeType, 1);
    // The unknown words don't stop the read: the connection is complete and has its object.
    EXPECT_NE(connection->mObject, nullptr);
    DefinitionDelete(record);
}

} // namespace

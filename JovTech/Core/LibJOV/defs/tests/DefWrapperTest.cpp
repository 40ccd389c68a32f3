/*
 * Checks how C++ wrapper objects and the raw definition blocks they stand for stay tied together.
 * A block points to its object and its parent block, the object points back to the block, and
 * flags on the object say whether it must free that block. Ownership moves when a block enters or
 * leaves an array, and callbacks bound to a type make and destroy objects as blocks are made,
 * folded, unfolded and freed. The fixture registers the types, binds the classes and finally
 * requires the counts of live objects to be back at zero, so a lost or doubly deleted object fails
 * the test. The last test leaves wrappers aside and covers appending an int to arrays of several
 * element types.
 */
#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/DefAssetRegistry.h"
#include "JovTech/Core/LibJOV/defs/DefFold.h"
#include "JovTech/Core/LibJOV/defs/DefSchema.h"
#include "JovTech/Core/LibJOV/defs/DefWrapper.h"
#include "JovTech/Core/LibJOV/defs/tests/DefTestTypes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Def;
using deftest::EndField;
using deftest::Field;
using deftest::MakeType;

// DefBlockObject and DefBlockParent are given a block without its type, so these two pointers must
// sit where they look, at the head of the block. The type records below do not list them as
// fields.
struct DefTestNode {
    void* mObject;
    void* mParent;
    float mWeight;
    uint32_t mChildCount;
    DefBlockArrayItem* mChildren;
};

// Binds the node type to a class that counts its live objects. The two constructors are the two
// ways a wrapper comes about: the first makes a new block from the type name, the second takes
// over a block that already exists.
class TestNode : public DefinitionWrapper<DefTestNode, TestNode> {
public:
    TestNode() : DefinitionWrapper("DT_TEST_NODE") { ++sLive; }
    explicit TestNode(const DefAdopt& adopt) : DefinitionWrapper(adopt) { ++sLive; }
    ~TestNode() override { --sLive; }
    static inline int sLive = 0;
};

// Same block layout as TestNode but another type and class, so the tests can tell parent and
// element objects apart by separate counters.
class TestLeaf : public DefinitionWrapper<DefTestNode, TestLeaf> {
public:
    TestLeaf() : DefinitionWrapper("DT_TEST_LEAF") { ++sLive; }
    explicit TestLeaf(const DefAdopt& adopt) : DefinitionWrapper(adopt) { ++sLive; }
    ~TestLeaf() override { --sLive; }
    static inline int sLive = 0;
};

class DefWrapperTest : public ::testing::Test {
protected:
    // The records are members of the fixture, so they are still there when TearDown clears the
    // registry that refers to them. The default weights differ, 1 for a leaf and 2 for a node,
    // which shows whose defaults filled a block.
    DEF_MAP_FIELD leafFields[2] = {Field("weight", DT_FLOAT, offsetof(DefTestNode, mWeight), DefFloatValue(1.0f)), EndField()};
    DEF_MAP leaf = MakeType("DT_TEST_LEAF", "Leaf", sizeof(DefTestNode), leafFields);
    DEF_MAP_FIELD nodeFields[3] = {Field("weight", DT_FLOAT, offsetof(DefTestNode, mWeight), DefFloatValue(2.0f)),
                                   Field("children", DT_BLOCK_ARRAY, offsetof(DefTestNode, mChildren), 0, offsetof(DefTestNode, mChildCount),
                                         DefHandle(&leaf)),
                                   EndField()};
    DEF_MAP node = MakeType("DT_TEST_NODE", "Node", sizeof(DefTestNode), nodeFields);
    DEF_ASSET asset{NameCrc("ASSET_TYPE_TESTNODE"), "ASSET_TYPE_TESTNODE", "TestNode", 0, ".testnode.xml", nullptr, 0, nullptr, nullptr,
                    -1, 0, 0, 0};

    void SetUp() override
    {
        // Binding a class finds its type by name, so both records have to be registered before the
        // callbacks are.
        RegisterDefinitionType(DefHandle(&node));
        RegisterDefinitionType(DefHandle(&leaf));
        RegisterDefCallbacks<DefTestNode, TestNode>("DT_TEST_NODE");
        // Leaves get the variant that also keeps track of the parent block, since they live in the
        // node's children array.
        RegisterDefParentCallbacks<DefTestNode, TestLeaf>("DT_TEST_LEAF");
        // Folding and unfolding are given an asset type, and this link is what leads from it to
        // the node type.
        asset.mDefType = DefHandle(&node);
        RegisterDefAsset(&asset);
        TestNode::sLive = TestLeaf::sLive = 0;
    }
    void TearDown() override
    {
        // The locals of the test body are gone by now, so an object still counted here was leaked,
        // and a negative count means one was destroyed twice.
        EXPECT_EQ(TestNode::sLive, 0);
        EXPECT_EQ(TestLeaf::sLive, 0);
        ClearDefSchemas();
        ResetDefAssetRegistry();
    }
    static DefTestNode* Of(DefinitionWrapperBase* w) { return static_cast<DefTestNode*>(w->mDefBlock); }
};

TEST_F(DefWrapperTest, OwnershipFollowsTheBlockIntoAndOutOfArrays)
{
    // A wrapper made on its own owns its block and the memory under it, and the block already
    // holds the defaults of its type.
    TestNode parent;
    EXPECT_TRUE(parent.mOwnsBlock);
    EXPECT_TRUE(parent.mOwnsMemory);
    EXPECT_EQ(DefBlockObject(parent.mDefBlock), &parent);
    EXPECT_EQ(parent.Block()->mWeight, 2.0f);

    auto* child = new TestLeaf;
    // On an empty field this appends the child's block, which takes the count from 0 to 1.
    parent.SetSinglePtr("children", child);
    ASSERT_EQ(parent.Block()->mChildCount, 1u);
    EXPECT_EQ(parent.Block()->mChildren[0].mBlock, child->mDefBlock);  // the block itself, not a copy
    // From here the array is responsible for the block. If the child still owned it, deleting both
    // child and parent would free it twice.
    EXPECT_FALSE(child->mOwnsBlock);
    EXPECT_EQ(DefBlockParent(child->mDefBlock), parent.mDefBlock);

    // Destroying an object whose block sits in an array leaves the block.
    void* kept = child->mDefBlock;
    delete child;
    EXPECT_EQ(parent.Block()->mChildren[0].mBlock, kept);
    // The dying object must clear the block's pointer to it, or freeing the block later would
    // reach a deleted object.
    EXPECT_EQ(DefBlockObject(kept), nullptr);
    // Writing through the kept pointer shows the memory is still live, which a memory checker
    // would catch if it were not.
    static_cast<DefTestNode*>(kept)->mWeight = 5.0f;

    // Removing an item gives the object its block back.
    auto* second = new TestLeaf;
    FieldHandle children = BlockHandle{parent.mDefType, parent.mDefBlock}.find("children");
    // Passing the raw block is enough to take ownership from second: the array reaches the object
    // through the pointer in the block.
    children.addItem(second->mDefType, second->mDefBlock);
    EXPECT_FALSE(second->mOwnsBlock);
    // Index 1 is second's block, as the first child's block still sits at 0.
    children.remove(1, false);
    EXPECT_TRUE(second->mOwnsBlock);
    EXPECT_EQ(DefBlockParent(second->mDefBlock), nullptr);
    delete second;  // frees its own block

    // A null object on a one-element field empties it.
    parent.SetSinglePtr("children", static_cast<TestLeaf*>(nullptr));
    EXPECT_EQ(parent.Block()->mChildCount, 0u);
}

// With two elements there is no single one to replace: null leaves the count at 2, and an object
// is appended, giving 3.
TEST_F(DefWrapperTest, SetSinglePtrLeavesFieldsWithSeveralElements)
{
    TestNode parent;
    parent.SetSinglePtr("children", new TestLeaf);
    // No object is supplied here; the new element gets its TestLeaf from the callback bound to the
    // leaf type.
    BlockHandle{parent.mDefType, parent.mDefBlock}.find("children").add();
    ASSERT_EQ(parent.Block()->mChildCount, 2u);
    parent.SetSinglePtr("children", static_cast<TestLeaf*>(nullptr));
    EXPECT_EQ(parent.Block()->mChildCount, 2u);
    auto* third = new TestLeaf;
    parent.SetSinglePtr("children", third);
    ASSERT_EQ(parent.Block()->mChildCount, 3u);
    EXPECT_EQ(parent.Block()->mChildren[2].mBlock, third->mDefBlock);
    EXPECT_EQ(TestLeaf::sLive, 3);  // the item made by add() has its object too
}

TEST_F(DefWrapperTest, CallbacksMakeAndDestroyObjectsWithTheirBlocks)
{
    // Here the block comes first and the callback wraps it, the reverse of constructing a TestNode
    // directly. The object still ends up owning the block, and freeing the block takes the object
    // with it.
    void* block = DefinitionNewBlock(DefHandle(&node), true);
    auto* object = DefBlockObject(block);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(TestNode::sLive, 1);
    EXPECT_EQ(object->mDefBlock, block);
    EXPECT_EQ(object->mDefType, DefHandle(&node));
    EXPECT_TRUE(object->mOwnsBlock);
    DefinitionFreeBlock(block, DefHandle(&node), true);
    EXPECT_EQ(TestNode::sLive, 0);

    DefTestNode bare{};
    Delete<DefTestNode, TestNode>(&bare);  // no object: nothing happens
    EXPECT_EQ(bare.mObject, nullptr);
}

TEST_F(DefWrapperTest, FoldingDropsObjectsAndUnfoldingMakesThemAgainWithParents)
{
    TestNode root;
    root.SetSinglePtr("children", new TestLeaf);
    BlockHandle{root.mDefType, root.mDefBlock}.find("children").add();
    // Two leaves: the one passed in and the one add() made. The later checks are relative to this
    // count.
    const int leaves = TestLeaf::sLive;
    // A record around root's own block. It is never deleted, because root keeps the ownership.
    Definition source{root.mDefBlock, 0, 0, DefHandle(&node)};
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(DefFoldDefinition(&source, asset.mAssetType, bytes));
    EXPECT_EQ(TestLeaf::sLive, leaves);  // the copies' objects went with the fold
    EXPECT_EQ(TestNode::sLive, 1);

    // Unfolding works on the blob where it lies, so the bytes move to memory aligned to 16, which
    // a byte vector does not promise.
    void* data = jov_alloc(16, bytes.size(), 14, "blob", __FILE__, __LINE__);
    std::memcpy(data, bytes.data(), bytes.size());
    auto* record = static_cast<Definition*>(data);
    ASSERT_TRUE(DefinitionUnfold(record, bytes.size(), asset.mAssetType));
    auto* block = static_cast<DefTestNode*>(record->mData);
    // The original root and the one made for the unfolded block. The leaves double in the same
    // way, from 2 to 4.
    EXPECT_EQ(TestNode::sLive, 2);
    EXPECT_EQ(TestLeaf::sLive, 2 * leaves);
    ASSERT_EQ(block->mChildCount, 2u);
    for (uint32_t i = 0; i < 2; ++i) {
        // Parent and object links must lead to blocks of the unfolded copy; a link carried over
        // from the source would point into root's data.
        EXPECT_EQ(DefBlockParent(block->mChildren[i].mBlock), block) << i;
        EXPECT_EQ(DefBlockObject(block->mChildren[i].mBlock)->mDefBlock, block->mChildren[i].mBlock) << i;
    }
    // The release destroys the objects made by the unfold and reads the blocks to find them, so it
    // has to come before the memory is freed. Freeing alone would leave the objects alive.
    DefReleaseBlobDefinition(record);
    jov_free(data);
    EXPECT_EQ(TestNode::sLive, 1);
    EXPECT_EQ(TestLeaf::sLive, leaves);
}

// Clearing a block array tells every element it leaves (RemoveItem) before
// the element's free deletes its object (Delete).
std::vector<std::string> gCallbackLog;

// Logs, then forwards to the regular callback, so that the detaching still takes place and the
// live counts stay true.
void LoggedRemoveItem(void* block, void* parent, const DEF_MAP_FIELD* field, int index)
{
    gCallbackLog.push_back("remove " + std::to_string(index));
    RemoveItemParent<DefTestNode, TestLeaf>(block, parent, field, index);
}

void LoggedDelete(void* block)
{
    // Delete receives only the block, not an index, so the test stores each element's index in its
    // weight and logs that.
    gCallbackLog.push_back("delete " + std::to_string(int(static_cast<DefTestNode*>(block)->mWeight)));
    Delete<DefTestNode, TestLeaf>(block);
}

TEST_F(DefWrapperTest, ClearingAnArrayRemovesThenDeletesEachElementOnce)
{
    // Replaces two of the callbacks that SetUp bound to the leaf type; the others stay in force.
    DefSetRemoveItemCallback(DefHandle(&leaf), &LoggedRemoveItem);
    DefSetDeleteCallback(DefHandle(&leaf), &LoggedDelete);
    gCallbackLog.clear();
    {
        // The inner scope destroys the parent before the log is compared, so a second delete
        // caused by the parent's own cleanup would show up as extra lines.
        TestNode parent;
        FieldHandle children = BlockHandle{parent.mDefType, parent.mDefBlock}.find("children");
        for (int i = 0; i < 3; ++i) {
            auto* child = new TestLeaf;
            child->Block()->mWeight = float(i);
            children.addItem(child->mDefType, child->mDefBlock);
        }
        EXPECT_EQ(TestLeaf::sLive, 3);
        DefResetField(parent.mDefBlock, children.mField);
        EXPECT_EQ(parent.Block()->mChildCount, 0u);
        EXPECT_EQ(TestLeaf::sLive, 0);
    }
    // Elements are finished one at a time: "remove 0" is followed at once by "delete 0", not by
    // "remove 1".
    const std::vector<std::string> expected = {"remove 0", "delete 0", "remove 1", "delete 1", "remove 2", "delete 2"};
    EXPECT_EQ(gCallbackLog, expected);
}

// A second class for the node type. The adopting constructor is all it has, which is enough for
// objects made by callbacks.
class TestNodeAgain : public DefinitionWrapper<DefTestNode, TestNodeAgain> {
public:
    explicit TestNodeAgain(const DefAdopt& adopt) : DefinitionWrapper(adopt) {}
};

TEST_F(DefWrapperTest, NewDefRunsCreateOnceAndTheLastRegistrationHolds)
{
    BlockHandle made = BlockHandle::newDef("DT_TEST_NODE");
    ASSERT_NE(made.mBlock, nullptr);
    EXPECT_EQ(made.mType, DefHandle(&node));
    EXPECT_EQ(TestNode::sLive, 1);
    EXPECT_EQ(DefBlockObject(made.mBlock)->mDefBlock, made.mBlock);
    DefinitionFreeBlock(made.mBlock, made.mType, true);
    EXPECT_EQ(TestNode::sLive, 0);

    // Binding again replaces the earlier class instead of adding to it: the new block gets a
    // TestNodeAgain, and the TestNode count stays at 0.
    RegisterDefCallbacks<DefTestNode, TestNodeAgain>("DT_TEST_NODE");
    made = BlockHandle::newDef("DT_TEST_NODE");
    EXPECT_NE(dynamic_cast<TestNodeAgain*>(DefBlockObject(made.mBlock)), nullptr);
    EXPECT_EQ(TestNode::sLive, 0);
    DefinitionFreeBlock(made.mBlock, made.mType, true);

    EXPECT_EQ(BlockHandle::newDef("DT_NO_SUCH_TYPE").mBlock, nullptr);
}

// A type record outlives the registry (generated schemas are static
// records): registered again, it makes plain blocks until a class is bound
// to it again, not objects of the class an earlier user bound.
TEST_F(DefWrapperTest, ClearingTheSchemasUnbindsTheClassesOfTheirTypes)
{
    // The question is about one class on one type, so another class or an unknown name answers
    // false. The inner parentheses keep the template's comma from splitting the macro argument.
    EXPECT_TRUE((DefCallbacksBound<DefTestNode, TestNode>("DT_TEST_NODE")));
    EXPECT_TRUE((DefCallbacksBound<DefTestNode, TestLeaf>("DT_TEST_LEAF")));
    EXPECT_FALSE((DefCallbacksBound<DefTestNode, TestLeaf>("DT_TEST_NODE")));   // another class
    EXPECT_FALSE((DefCallbacksBound<DefTestNode, TestNode>("DT_NO_SUCH_TYPE")));
    ClearDefSchemas();
    EXPECT_FALSE((DefCallbacksBound<DefTestNode, TestNode>("DT_TEST_NODE")));   // not registered
    RegisterDefinitionType(DefHandle(&node));
    RegisterDefinitionType(DefHandle(&leaf));
    const DEF_MAP& record = node;
    // Clearing has to reset the pointers in the record itself. The same record is registered
    // again, so anything left in it would come back into force.
    EXPECT_EQ(record.mCreate, nullptr);
    EXPECT_EQ(record.mDelete, nullptr);
    EXPECT_EQ(record.mAddItem, nullptr);
    EXPECT_EQ(record.mRemoveItem, nullptr);
    EXPECT_EQ(record.mFold, nullptr);
    EXPECT_EQ(record.mUnfold, nullptr);
    EXPECT_EQ(leaf.mCreate, nullptr);
    EXPECT_FALSE((DefCallbacksBound<DefTestNode, TestNode>("DT_TEST_NODE")));   // registered, unbound
    BlockHandle made = BlockHandle::newDef("DT_TEST_NODE");
    ASSERT_NE(made.mBlock, nullptr);
    // The block is still made and usable, but without an object, so code that uses DefBlockObject
    // on it must allow for null.
    EXPECT_EQ(DefBlockObject(made.mBlock), nullptr);
    EXPECT_EQ(TestNode::sLive, 0);
    DefinitionFreeBlock(made.mBlock, made.mType, true);

    RegisterDefCallbacks<DefTestNode, TestNode>("DT_TEST_NODE");
    EXPECT_TRUE((DefCallbacksBound<DefTestNode, TestNode>("DT_TEST_NODE")));
    made = BlockHandle::newDef("DT_TEST_NODE");
    EXPECT_EQ(TestNode::sLive, 1);
    DefinitionFreeBlock(made.mBlock, made.mType, true);
    EXPECT_EQ(TestNode::sLive, 0);
}

// Each array is a count and a pointer. There are no object or parent pointers at the head, as this
// type is bound to no class.
struct DefTestArrays {
    uint32_t mByteCount;
    uint8_t* mBytes;
    uint32_t mShortCount;
    int16_t* mShorts;
    uint32_t mIntCount;
    int32_t* mInts;
    uint32_t mFloatCount;
    float* mFloats;
};

// Runs without the fixture, so it registers its own type and has to clear the registry itself at
// the end.
TEST(DefFieldHandleAddInt, StoresTheValueByTheElementKind)
{
    DEF_MAP_FIELD fields[] = {
        Field("bytes", DT_VARIABLE_ARRAY, offsetof(DefTestArrays, mBytes), 0, offsetof(DefTestArrays, mByteCount), DT_BYTE),
        Field("shorts", DT_VARIABLE_ARRAY, offsetof(DefTestArrays, mShorts), 0, offsetof(DefTestArrays, mShortCount), DT_SHORT),
        Field("ints", DT_VARIABLE_ARRAY, offsetof(DefTestArrays, mInts), 0, offsetof(DefTestArrays, mIntCount), DT_INT),
        Field("floats", DT_VARIABLE_ARRAY, offsetof(DefTestArrays, mFloats), 0, offsetof(DefTestArrays, mFloatCount), DT_FLOAT),
        EndField()};
    DEF_MAP type = MakeType("DT_TEST_ARRAYS", "Arrays", sizeof(DefTestArrays), fields);
    RegisterDefinitionType(DefHandle(&type));
    void* block = DefinitionNewBlock(DefHandle(&type), false);
    BlockHandle h{DefHandle(&type), block};
    auto* arrays = static_cast<DefTestArrays*>(block);

    // The int is cut to the width of the element: 300 is 0x12C and leaves 0x2C, which is 44, and
    // 0x12345 leaves 0x2345 in a short.
    EXPECT_FALSE(h.find("bytes").add<int>(300).IsEmpty());
    EXPECT_FALSE(h.find("shorts").add<int>(0x12345).IsEmpty());
    EXPECT_FALSE(h.find("ints").add<int>(-7).IsEmpty());
    // An int is not converted for a float array. The call still reports a new element, so a result
    // that is not empty does not prove the value was stored.
    EXPECT_FALSE(h.find("floats").add<int>(5).IsEmpty());
    ASSERT_EQ(arrays->mByteCount, 1u);
    EXPECT_EQ(arrays->mBytes[0], 44);  // the low byte of 300
    ASSERT_EQ(arrays->mShortCount, 1u);
    EXPECT_EQ(arrays->mShorts[0], 0x2345);
    ASSERT_EQ(arrays->mIntCount, 1u);
    EXPECT_EQ(arrays->mInts[0], -7);
    ASSERT_EQ(arrays->mFloatCount, 1u);  // appended, but nothing stored
    EXPECT_EQ(arrays->mFloats[0], 0.0f);

    DefinitionFreeBlock(block, DefHandle(&type), false);
    ClearDefSchemas();
}

} // namespace

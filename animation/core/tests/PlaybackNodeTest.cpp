/*
 * Checks the playback nodes below the manager: type tests, queries up the tree, iteration, the
 * pose pool and the factory, then block, procedural, transition, modifier and overlay nodes in
 * trees that are evaluated. The early tests shape trees by hand, relying on constructors that put
 * a new node in the place of its child, and free them with DeleteSubtree. The later ones mostly
 * start blocks through the fixture's manager, run frames and read nodes back by serial or from the
 * root's child slot. Small subclasses of the nodes, the parameter setter and the node factory
 * record what the tree does to them. The factory comes from a process-wide creator, so the fixture
 * that replaces it puts a plain one back.
 */
#include "animation/core/BlockConnection.h"
#include "animation/core/BlockModifier.h"
#include "animation/core/ParamSetter.h"
#include "animation/core/tests/PlaybackTestSupport.h"
#include "animation/core/tests/TaskTestSupport.h"

#include "JovTech/Core/LibJOV/TaskBuilder.h"
#include "JovTech/Core/LibJOV/TaskList.h"

namespace {

using namespace PlaybackTest;

// --- small nodes for shaping trees ---------------------------------------------------------

// A transition whose activation the test sets.
class SwitchTransition : public TransitionNode {
public:
    SwitchTransition(PlaybackNode* source, PlaybackNode* target) : TransitionNode(source, target) {}
    PlaybackNode* Evaluate(PlaybackUpdateContext&) override { return mParent; }
    std::string GetDebugString() const override { return "switch"; }
    float GetBlendWeight() const override { return weight; }
    float GetTimeRemaining() const override { return remaining; }
    bool IsActive() const override { return active; }
    float GetTimeUntilActive() const override { return 0.0f; }
    float GetTimeSinceActivation() const override { return 0.0f; }
    bool active = false;
    // Fixed readings for the query test: with a weight of 0.25 the target has 0.25 and the source
    // 1 - 0.25 = 0.75, and both sides see 0.5 s left.
    float weight = 0.25f;
    float remaining = 0.5f;
};

// Reports its deletion through a counter that belongs to the test and has to outlive the node.
class CountedDummy : public DummyNode {
public:
    explicit CountedDummy(int* deleted) : DummyNode(0), mDeleted(deleted) {}
    ~CountedDummy() override { ++*mDeleted; }
    int* mDeleted;
};

// --- base, iteration and queries -----------------------------------------------------------

TEST(PlaybackNodeTypes, TypeTestsHoldForTheClassAndEveryBase)
{
    // Type tests need no tree, so the nodes are built with null children.
    auto* blend = new TransitionBlendNode(nullptr, nullptr, 0.0f);
    auto* splice = new TransitionSpliceNode(nullptr, nullptr);
    auto* fade = new FadeNode(nullptr, 0.0f, true);
    auto* modifier = new PlainModifier(nullptr);
    auto* overlay = new OverlayNode(nullptr, 0, nullptr, 1);
    auto* dummy = new DummyNode(0);
    auto* procedural = new ProceduralAnimNode(nullptr, 0);
    struct Case {
        PlaybackNode* node;
        AnimTypeInfo const& type;
        bool is;
    };
    // The false rows matter as much as the true ones: an overlay is a playback node but not a
    // modifier, and a procedural node is an animation source but not a block.
    const Case cases[] = {
        {blend, AnimTypes::TransitionNode, true},     {splice, AnimTypes::TransitionNode, true},
        {blend, AnimTypes::TransitionSpliceNode, false}, {fade, AnimTypes::ModifierNode, true},
        {modifier, AnimTypes::ModifierNode, true},    {modifier, AnimTypes::FadeNode, false},
        {overlay, AnimTypes::ModifierNode, false},    {overlay, AnimTypes::PlaybackNode, true},
        {dummy, AnimTypes::ModifierNode, false},      {procedural, AnimTypes::AnimSourceNode, true},
        {procedural, AnimTypes::BlockNode, false},    {fade, AnimTypes::TransitionNode, false},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(c.node->Is(c.type), c.is) << c.node->GetTypeName() << " as " << c.type.Name();
        EXPECT_EQ(c.node->Is(c.type), c.is);   // again, from the cached list
    }
    EXPECT_STREQ(splice->GetTypeName(), "TransitionSpliceNode");
    // None of these nodes has a child, so each is deleted alone; a tree that was put together goes
    // through DeleteSubtree.
    for (PlaybackNode* n : std::initializer_list<PlaybackNode*>{blend, splice, fade, modifier, overlay, dummy, procedural})
        delete n;
}

TEST(PlaybackNodeQueries, NothingAboveGivesTheNeutralValues)
{
    DummyNode alone(0);
    // -1 means that nothing is taking the node out, which 0 could not express, since 0 would say
    // that it is out already. The incoming time is 0 because nothing is still bringing the node
    // in.
    EXPECT_FLOAT_EQ(alone.GetOutgoingTimeLeft(nullptr), -1.0f);
    EXPECT_FLOAT_EQ(alone.GetIncomingTimeLeft(nullptr), 0.0f);
    EXPECT_FLOAT_EQ(alone.GetOutgoingWeight(nullptr), 1.0f);
    EXPECT_FLOAT_EQ(alone.GetIncomingWeight(nullptr), 1.0f);
    EXPECT_FALSE(alone.IsUnderActiveTransition(nullptr));
    EXPECT_TRUE(alone.IsOnActivePath());
}

TEST(PlaybackNodeQueries, ASwitchedTransitionDecidesWhichSideIsActive)
{
    DummyNode root(0);
    auto* a = new ProceduralAnimNode(nullptr, 0);
    auto* b = new ProceduralAnimNode(nullptr, 0);
    root.SetChild(0, a);
    // The transition takes a's slot under the root, which gives root, t, and below it a as source
    // and b as target.
    auto* t = new SwitchTransition(a, b);
    ASSERT_EQ(root.GetChild(0), t);
    struct Case {
        bool active;
        PlaybackNode* leaf;
        bool aOnPath, aOut, bIn;
    };
    // Until the transition is active the path runs through its source, and neither side counts as
    // changing. Once it is active the path runs to b, and only then is a going out and b coming
    // in.
    for (Case c : {Case{false, a, true, false, false}, Case{true, b, false, true, true}}) {
        t->active = c.active;
        EXPECT_EQ(root.GetActiveLeaf(), c.leaf);
        EXPECT_EQ(a->IsOnActivePath(), c.aOnPath);
        EXPECT_EQ(b->IsOnActivePath(), !c.aOnPath);
        EXPECT_EQ(a->IsUnderActiveTransition(nullptr), c.aOut);
        EXPECT_EQ(b->IsUnderIncomingTransition(nullptr), c.bIn);
    }
    // Weights and times count every transition on the way, active or not.
    EXPECT_FLOAT_EQ(a->GetOutgoingWeight(nullptr), 0.75f);
    EXPECT_FLOAT_EQ(b->GetIncomingWeight(nullptr), 0.25f);
    EXPECT_FLOAT_EQ(a->GetOutgoingTimeLeft(nullptr), 0.5f);
    EXPECT_FLOAT_EQ(b->GetIncomingTimeLeft(nullptr), 0.5f);
    EXPECT_EQ(a->FindAncestor(AnimTypes::TransitionNode), t);
    EXPECT_EQ(a->FindAncestor(AnimTypes::OverlayNode), nullptr);
    // The root is on the stack, so only the nodes under it are deleted here.
    PlaybackNode::DeleteSubtree(t);
}

TEST(PlaybackNodeIteration, ChildrenComeBeforeParentsAndEmptySlotsAreSkipped)
{
    // t(source: d1 over d2, target: d3); an overlay with an empty base over d4.
    auto* d2 = new DummyNode(2);
    auto* d1 = new DummyNode(1);
    d1->SetChild(0, d2);
    auto* d3 = new DummyNode(3);
    auto* t = new SwitchTransition(d1, d3);
    auto* d4 = new DummyNode(4);
    auto* overlay = new OverlayNode(nullptr, 0, d4, 1);
    DummyNode single(9);
    struct Case {
        PlaybackNode* root;
        std::vector<PlaybackNode*> order;
    };
    // Children come first so that a parent finds the results of its inputs ready. From t the walk
    // goes down to d2, back to d1, across to d3 and ends at t. The last row starts at d1, which
    // has t as its parent, and must not climb to it.
    const Case cases[] = {
        {t, {d2, d1, d3, t}},
        {overlay, {d4, overlay}},
        {&single, {&single}},
        {d1, {d2, d1}},   // a subtree ends at its own root
    };
    for (Case const& c : cases) {
        std::vector<PlaybackNode*> seen;
        for (PlaybackTreeIterator it(c.root); !it.AtEnd(); it.Next())
            seen.push_back(it.Current());
        EXPECT_EQ(seen, c.order) << c.root->GetDebugString();
    }
    PlaybackNode::DeleteSubtree(t);
    PlaybackNode::DeleteSubtree(overlay);
}

TEST(PlaybackNodeIteration, WrappingNeedsALoopingBlockAndAPeriod)
{
    struct Case {
        float u;
        bool forever;
        float period;
        bool ok;
        float wrapped;
    };
    // Wrapping moves u by one period: 2.5 - 2 = 0.5 and -1.5 + 2 = 0.5. In the last row 5 - 10 =
    // -5 is still outside 0 to 2, so the call reports failure. A value already in range needs no
    // looping block.
    const Case cases[] = {
        {0.5f, false, 2.0f, true, 0.5f},  {2.5f, false, 2.0f, false, 2.5f}, {2.5f, true, 2.0f, true, 0.5f},
        {-1.5f, true, 2.0f, true, 0.5f},  {2.5f, true, 0.0f, false, 2.5f},  // a period of 0 gives up
        {5.0f, true, 10.0f, false, -5.0f},
    };
    for (Case const& c : cases) {
        float u = c.u;
        EXPECT_EQ(WrapBlockU(u, 0.0f, 2.0f, c.forever, c.period), c.ok) << c.u;
        // After a failure the value left in u is not part of the contract under test, so the
        // wrapped column of those rows is not compared.
        if (c.ok) {
            EXPECT_FLOAT_EQ(u, c.wrapped);
        }
    }
}

// --- tree, pool, factory -------------------------------------------------------------------

class PlaybackTreeTest : public PlaybackFixture {};

TEST_F(PlaybackTreeTest, AnEmptyTreeGivesTheBindPoseWithThePoolsRootInOneStep)
{
    PoseTest::Rig rig(PoseTest::Rig::Chain(3), {Move(1, 0, 0), Turn(0.5f), Move(0, 2, 0)});
    Controller controller;
    ASSERT_TRUE(controller.Init(rig.skeleton.get(), nullptr));
    PlaybackNodeFactory factory;
    PlaybackTree tree(controller, factory);
    tree.AllocatePoses(2);
    // Stands in for the root of an empty tree: the pose must come out with this transform although
    // no node has written one.
    tree.GetPosePool().SetRootTransform(Move(0, 0, 7));
    tree.BeginFrame(0.1f);
    EXPECT_TRUE(tree.IsDone());   // without a chore set there is nothing to do
    tree.SetChoreSet(mSet);
    tree.BeginFrame(0.1f);
    // No task list is passed and there is no node to wait for, so a single step completes the
    // tree.
    tree.Step(nullptr);
    EXPECT_TRUE(tree.IsDone());
    Pose* pose = tree.GetResultPose();
    ASSERT_NE(pose, nullptr);
    // The result pose works directly on the controller's local bones, so the controller sees it
    // without a copy.
    EXPECT_EQ(pose->GetBones(), controller.GetLocal());
    for (int b = 0; b < 3; ++b)
        EXPECT_TRUE(SameTransform(*pose->GetBoneTQ(b), rig.bind[size_t(b)])) << b;
    EXPECT_TRUE(SameTransform(pose->GetRootTransform(), Move(0, 0, 7)));
    // Released while the skeleton it was set up with still exists.
    controller.Release();
}

TEST_F(PlaybackTreeTest, TheActiveBoneSetIsTheRequestCutToTheLevelOfDetail)
{
    PoseTest::Rig rig(PoseTest::Rig::Chain(50));
    ASSERT_TRUE(rig.skeleton->AddLevelOfDetail(20));
    ASSERT_TRUE(rig.skeleton->SetCurrentLevel(0));   // levels run smallest first: 20 bones
    Controller controller;
    ASSERT_TRUE(controller.Init(rig.skeleton.get(), nullptr));
    PlaybackNodeFactory factory;
    PlaybackTree tree(controller, factory);
    tree.SetChoreSet(mSet);
    struct Case {
        std::vector<uint8_t> request;
        bool requestValid;
        bool valid;
        std::vector<uint8_t> active;
    };
    // With 20 bones the request {0, 3, 7, 40} keeps 0, 3 and 7. Two results with a count of 0 must
    // be told apart by IsValid: a valid empty set means no bone at all, an invalid one means no
    // restriction.
    const Case cases[] = {
        {{0, 3, 7, 40}, true, true, {0, 3, 7}},
        {{40, 41}, true, true, {}},   // every bone beyond the level: a valid empty set
        {{}, true, false, {}},        // an empty request: every bone
        {{}, false, false, {}},
    };
    for (Case const& c : cases) {
        // A fresh set is invalid until Assign is called, which is what separates the last two
        // rows.
        BoneIndexSet request;
        if (c.requestValid)
            request.Assign(c.request.data(), int(c.request.size()));
        tree.SetBoneMask(request);
        tree.BeginFrame(0.1f);
        BoneIndexSet const& active = tree.GetContext().mActiveBones;
        EXPECT_EQ(active.IsValid(), c.valid);
        EXPECT_EQ(std::vector<uint8_t>(active.Indices(), active.Indices() + active.Count()), c.active);
    }
    // The scratch covers every bone, whatever level is current.
    EXPECT_NE(tree.GetContext().GetRotationScratch(), nullptr);
    tree.AllocatePoses(2);
    // The poses were allocated at the 20-bone level and the larger level is selected only
    // afterwards. Their storage therefore has to cover the whole skeleton; sized by the level of
    // the moment, the reset below would write past its end.
    ASSERT_TRUE(rig.skeleton->SetCurrentLevel(1));
    tree.GetPosePool().GetPose(1)->ResetToBindPose();   // 50 bones into a pose made at 20
    controller.Release();
}

TEST_F(PlaybackTreeTest, ThePoolLendsEachPoseOnce)
{
    Manager();
    // The pool is keyed by the node that holds a pose. A claim takes a free pose for that node, a
    // find looks it up by the node, and a release makes it free for another.
    PosePool& pool = Manager().GetTree()->GetPosePool();
    ASSERT_EQ(pool.GetCount(), 3);
    DummyNode a(1), b(2), c(3), d(4);
    Pose* pa = pool.ClaimPose(&a);
    Pose* pb = pool.ClaimPose(&b);
    Pose* pc = pool.ClaimPose(&c);
    EXPECT_NE(pc, nullptr);
    // The three poses are out, so a fourth claim gets null and the caller has to cope with that.
    EXPECT_EQ(pool.ClaimPose(&d), nullptr);
    EXPECT_EQ(pool.FindPose(&b), pb);
    pool.ReleasePose(pb);
    EXPECT_EQ(pool.FindPose(&b), nullptr);
    // Only pb is free at this point, so the claim must return exactly that pose.
    EXPECT_EQ(pool.ClaimPose(&d), pb);
    EXPECT_TRUE(pool.SetPoseOwner(pa, &c));
    // c now holds both pa and pc, and the lookup gives pa, the one that was claimed first.
    EXPECT_EQ(pool.FindPose(&c), pa);
    // A pose that was not lent by the pool cannot be given an owner in it.
    Pose stray(mChain.skeleton.get());
    EXPECT_FALSE(pool.SetPoseOwner(&stray, &a));
    pool.ReleaseAll();
    // With the whole pool free again, claims start over from the first pose.
    EXPECT_EQ(pool.ClaimPose(&a), pa);
}

TEST_F(PlaybackTreeTest, TheFactorySplicesOnlyOutOfBlocksThatEnd)
{
    Block* ends = SimpleBlock("ends", 1.0f, 1);
    Block* loops = SimpleBlock("loops", 1.0f, -1);
    Block* next = SimpleBlock("next", 2.0f, 1);
    PlaybackNodeFactory factory;
    struct Case {
        Block* from;
        int32_t type;
        AnimTypeInfo const* made;
    };
    // A splice needs the moment at which the source ends. A looping block has none, so type 1
    // falls back to a blend there, while type 0 gives a blend even where a splice would be
    // possible.
    const Case cases[] = {
        {ends, 1, &AnimTypes::TransitionSpliceNode},
        {loops, 1, &AnimTypes::TransitionBlendNode},   // a looping source gets a blend
        {ends, 0, &AnimTypes::TransitionBlendNode},
        {ends, 7, nullptr},
    };
    for (Case const& c : cases) {
        DummyNode root(0);
        BlockNode* source = factory.CreateBlockController(nullptr, *c.from, mChain.skeleton.get(), nullptr, -1.0f);
        BlockNode* target = factory.CreateBlockController(nullptr, *next, mChain.skeleton.get(), nullptr, -1.0f);
        root.SetChild(0, source);
        TransitionNode* t = factory.CreateBlockNode(source, target, 0.2f, c.type);
        // An unknown type gives null and leaves both nodes as they were: the source stays under
        // the root and the target still belongs to the caller, who deletes it.
        if (c.made == nullptr) {
            EXPECT_EQ(t, nullptr);
            delete target;
        } else {
            ASSERT_NE(t, nullptr);
            EXPECT_TRUE(t->Is(*c.made)) << t->GetTypeName();
            EXPECT_EQ(root.GetChild(0), t);   // in the source's place
        }
        // Frees the transition with both blocks, or the source alone where no transition was made.
        PlaybackNode::DeleteSubtree(root.GetChild(0));
    }
}

TEST_F(PlaybackTreeTest, AConnectedStartKeepsBothBlocksInPhase)
{
    Block* ends = SimpleBlock("ends", 1.0f, 1);
    Block* loops = SimpleBlock("loops", 1.0f, -1);
    Block* target = SimpleBlock("target", 2.0f, 1);
    Block* unconnected = SimpleBlock("unconnected", 3.0f, 1);
    // Source U 0..1 lines up with target U 0..0.5.
    const float points[] = {0.0f, 0.0f, 1.0f, 0.5f};
    // Both sources get the same map to the target, so the rows below differ only in whether the
    // source ends or loops.
    for (Block* from : {ends, loops}) {
        const DefRAnimFullBlockNameCrc start{int32_t(Crc(kChoreName)), from->Def()->mNameCrc};
        from->AddConnection(new BlockConnection(start, DefRAnimFullBlockNameCrc{int32_t(Crc(kChoreName)), int32_t(Crc("target"))},
                                                new BlockRegistration(2, points, 2, "DT_RANIM_BLOCK_REGISTRATION"),
                                                "DT_RANIM_BLOCK_CONNECTION"));
    }
    PlaybackNodeFactory factory;
    // Makes nodes that belong to no tree; the unique_ptr frees them when the test ends.
    auto node = [&](Block* b) {
        return std::unique_ptr<BlockNode>(factory.CreateBlockController(nullptr, *b, mChain.skeleton.get(), nullptr, -1.0f));
    };
    auto finite = node(ends), looping = node(loops), into = node(target), other = node(unconnected);
    struct Case {
        BlockNode* source;
        BlockNode* to;
        float time;
        float start;
    };
    // The map has a slope of one half, so 0.5 gives 0.25. At 2.0 a block that ends is held at the
    // last sample, 0.5, while a looping source takes 1.5 back to 0.5 before the lookup and lands
    // on 0.25 again. Without a connection the target starts at 0.
    const Case cases[] = {
        {finite.get(), into.get(), 0.5f, 0.25f},
        {finite.get(), into.get(), 2.0f, 0.5f},     // past the map's end of a block that ends: the last sample
        {finite.get(), into.get(), -0.5f, 0.0f},
        {looping.get(), into.get(), 1.5f, 0.25f},   // a looping source wraps into the map first
        {finite.get(), other.get(), 0.5f, 0.0f},    // no connection
    };
    for (Case const& c : cases)
        EXPECT_NEAR(PlaybackNode::ComputeConnectedStartTime(*c.source, *c.to, c.time), c.start, 1e-5f) << c.time;
    // A time of -1 makes the call read the clock of the source. Set to 0.5, it gives the same 0.25
    // as the first row. It is set only now because the rows above share this node.
    finite->GetController().SetStartTime(0.5f);
    EXPECT_NEAR(PlaybackNode::ComputeConnectedStartTime(*finite, *into, -1.0f), 0.25f, 1e-5f);   // the source's own U
}

TEST_F(PlaybackTreeTest, DeferredDeletionEmptiesTheSlotAndDeletesTheNodeBeforeAtTheNext)
{
    int deleted = 0;
    DummyNode parent(0);
    auto* first = new CountedDummy(&deleted);
    auto* second = new CountedDummy(&deleted);
    parent.SetChild(0, first);
    {
        // The inner scope makes the context's destructor run before the last check, while the
        // counter and the parent still exist.
        PlaybackUpdateContext context;
        // The node leaves its parent at once but lives until the next deferred deletion, so code
        // that is still working with it can finish.
        context.DeferDelete(first);
        EXPECT_EQ(parent.GetChild(0), nullptr);
        EXPECT_EQ(deleted, 0);
        // This node has no parent, which is allowed. The context holds one node at a time, so
        // taking this one deletes the first.
        context.DeferDelete(second);
        EXPECT_EQ(deleted, 1);
    }
    EXPECT_EQ(deleted, 2);   // the last one goes with the context
}

// --- block, procedural and dummy nodes ------------------------------------------------------

class BlockNodeTest : public PlaybackFixture {};

// When the weights are too small to blend, the node gives the bind pose instead of scaling the
// clip by almost nothing.
TEST_F(BlockNodeTest, WeightsBelowTheThresholdGiveTheReferencePoseRootIncluded)
{
    Block* a = SimpleBlock("a", 1.0f, -1, Vec4(1, 0, 0));
    const PlaybackHandle h = Play(a);
    Frame(0.1f);
    EXPECT_NEAR(Manager().GetPose()->GetBoneTQ(0)->t.x, 0.1f, 1e-4f);   // the step's root motion
    // 0.00005 is above zero but under the threshold, so this is not merely the case of a weight of
    // 0. The loop below starts at bone 0, because the root motion of the step has to go as well.
    Manager().GetNodeController(h.mSerial)->SetAnimWeight(0, 0.00005f);
    Frame(0.1f);
    for (int b = 0; b < kBones; ++b)
        EXPECT_TRUE(SameTransform(*Manager().GetPose()->GetBoneTQ(b), mChain.bind[size_t(b)])) << b;
}

// Counts its updates and remembers the bones active during the last one.
class RecordingSetter : public ParamSetter {
public:
    using ParamSetter::ParamSetter;
    explicit RecordingSetter(int32_t mode) : ParamSetter(mode, "DT_RANIM_PARAM_SETTER") {}
    void Update(BlockNode&, PlaybackUpdateContext& context) override
    {
        ++updates;
        // Copied, because the set in the context belongs to the moment: an overlay narrows it for
        // its layer and restores it afterwards.
        bones = context.mActiveBones;
    }
    int updates = 0;
    BoneIndexSet bones;
};

class SetterNodeTest : public BlockNodeTest {
protected:
    void SetUp() override
    {
        BlockNodeTest::SetUp();
        Def::RegisterDefCallbacks<DefRAnimParamSetter, RecordingSetter>("DT_RANIM_PARAM_SETTER");
    }
    void TearDown() override
    {
        BlockNodeTest::TearDown();
    }
    // Returns the setter so that a test can read its counts while the block uses it.
    RecordingSetter* AddSetter(Block* block, int32_t mode)
    {
        auto* setter = new RecordingSetter(mode);
        block->SetParamSetter(setter);
        return setter;
    }
};

// With a task list a block node stops halfway and is entered a second time. The work done before
// the stop must not be repeated, and the pose must be the same as without a list.
TEST_F(SetterNodeTest, ASuspendedBlockNodeResumesWhereItStopped)
{
    Block* a = SimpleBlock("a", 1.0f, -1);
    RecordingSetter* setter = AddSetter(a, kDefAlways);
    const PlaybackHandle h = Play(a);
    BlockNode* node = Manager().FindBlockNode(h.mSerial);
    Manager().BeginFrame(0.1f);
    jov::TaskBuilder words(8192);
    jov::TaskList list(64);
    PlaybackTaskList tasks{&words, &list};
    Manager().Update(&tasks);   // the cursors go to the list: the node waits
    // The update has returned in the middle of the evaluation. The phase of 1 is how the node
    // knows, when entered again, that its first part is done.
    EXPECT_EQ(Manager().GetUpdateState(), PlaybackManager::kEvaluate);
    EXPECT_EQ(node->GetPhase(), 1);
    EXPECT_EQ(setter->updates, 1);
    // The cursors have to run before the second Update, since the rest of the node uses their
    // results.
    TaskTest::DrainOnWorkers(list, 2);
    Manager().Update(nullptr);
    EXPECT_TRUE(Manager().IsUpdateDone());
    EXPECT_EQ(setter->updates, 1);   // not again on resuming
    for (int b = 1; b < kBones; ++b)
        EXPECT_TRUE(SameTransform(*Manager().GetPose()->GetBoneTQ(b), ClipBone(1.0f, b))) << b;
}

TEST_F(SetterNodeTest, SetterModesDecideOnWhichEvaluationsTheSetterRuns)
{
    struct Case {
        int32_t mode;
        std::vector<int> updatesAfterFrame;   // the block comes in over a 0.2 s blend, frames of 0.1 s
    };
    // Frames 1 and 2 fall inside the 0.2 s blend and frame 3 is the first without a transition.
    // The fading-in mode still runs in that frame, so the setter sees the block fully in once, and
    // then stops at 3. The block under test never fades out, so the last mode counts each frame.
    const Case cases[] = {
        {kDefOfflineOnly, {0, 0, 0, 0}},
        {kDefFirstUpdateOnly, {1, 1, 1, 1}},
        {kDefAlways, {1, 2, 3, 4}},
        {kDefIfFadingIn, {1, 2, 3, 3}},   // until the first evaluation with nothing bringing it in
        {kDefIfNotFadingOut, {1, 2, 3, 4}},
    };
    int n = 0;
    for (Case const& c : cases) {
        // The blocks of all the rows end up in one chore, so each row needs names of its own.
        const std::string from = "from" + std::to_string(n), to = "to" + std::to_string(n);
        ++n;
        Block* a = SimpleBlock(from.c_str(), 1.0f, -1);
        Block* b = SimpleBlock(to.c_str(), 2.0f, -1);
        RecordingSetter* setter = AddSetter(b, c.mode);
        // Removes the nodes of the previous row, so that Play(a) meets an empty tree and b is the
        // only block that comes in over a blend.
        Manager().ClearNodes(true);
        Play(a);
        Play(b, 0.2f);
        for (size_t f = 0; f < c.updatesAfterFrame.size(); ++f) {
            Frame(0.1f);
            EXPECT_EQ(setter->updates, c.updatesAfterFrame[f]) << "mode " << c.mode << " frame " << f;
        }
    }
}

TEST_F(BlockNodeTest, TheAutomaticTransitionFiresOnceAndStartsTheNamedBlock)
{
    Block* a = SimpleBlock("a", 1.0f, -1);
    SimpleBlock("b", 2.0f, -1);
    a->SetAutoTransition(new AutoTransitionFromU(
        DefRAnimFullBlockNameCrc{int32_t(Crc(kChoreName)), int32_t(Crc("b"))}, "DT_RANIM_AUTO_TRANSITION_FROM_U"));
    const PlaybackHandle h = Play(a);
    // After 0.5 s there is still 0.5 s left, more than the 0.25 s fade-out, so nothing may start
    // yet.
    Frame(0.5f);
    EXPECT_EQ(CountNodes(AnimTypes::TransitionNode), 0);
    Frame(0.3f);   // 0.2 s left, under the 0.25 s fade-out
    Frame(0.01f);  // noticed at the start of this frame
    EXPECT_EQ(CountNodes(AnimTypes::TransitionNode), 1);
    // The old block goes on naming its target while it fades out. Acting on that in each frame
    // would stack a new transition every time.
    Frame(0.01f);  // still reporting its target: nothing new
    EXPECT_EQ(CountNodes(AnimTypes::TransitionNode), 1);
    EXPECT_EQ(CountNodes(AnimTypes::BlockNode), 2);
    // The playing id follows the new block.
    ASSERT_NE(Manager().FindBlockNode(h.mSerial), nullptr);
    // The handle was given out for a but now finds b, so a caller that keeps it can follow the
    // sequence through automatic transitions.
    EXPECT_EQ(&Manager().FindBlockNode(h.mSerial)->GetBlock(), mChore->FindBlock(Crc("b")));
}

// A node tracks one bone at a time and counts the requests for it, so each add needs a remove of
// its own before another bone can be tracked.
TEST_F(BlockNodeTest, TrackedBonesCountReferencesInTheirOneEntry)
{
    Block* a = SimpleBlock("a", 1.0f, -1);
    const PlaybackHandle h = Play(a);
    BlockNode* node = Manager().FindBlockNode(h.mSerial);
    const uint32_t bone2 = mChain.crcs[2], bone3 = mChain.crcs[3];
    node->AddTrackedBone(bone2, BlockNode::kTrackParentRelative);
    node->AddTrackedBone(bone2, BlockNode::kTrackParentRelative);
    node->AddTrackedBone(bone3, BlockNode::kTrackParentRelative);   // no room for a second bone
    // The refused request is not reported to the caller; it shows only in the lookup giving null.
    EXPECT_EQ(node->FindTrackedBone(bone3), nullptr);
    Frame(0.1f);
    ASSERT_NE(node->FindTrackedBone(bone2), nullptr);
    EXPECT_TRUE(SameTransform(*node->FindTrackedBone(bone2), ClipBone(1.0f, 2)));
    node->RemoveTrackedBone(bone2, BlockNode::kTrackParentRelative);
    // Two adds and one remove leave a count of 1, so the bone is still tracked.
    EXPECT_NE(node->FindTrackedBone(bone2), nullptr);
    node->RemoveTrackedBone(bone2, BlockNode::kTrackParentRelative);
    EXPECT_EQ(node->FindTrackedBone(bone2), nullptr);

    // The entry is free again and takes another bone in another mode: this one gives the transform
    // composed up to bone 0, not the one relative to the parent.
    node->AddTrackedBone(bone3, BlockNode::kTrackToRoot);
    // The entry is filled by the evaluation, so a frame has to run before it is compared.
    Frame(0.1f);
    TQPair expected;
    Manager().GetPose()->GetBoneTransformToAncestor(3, 0, expected);
    EXPECT_TRUE(SameTransform(*node->FindTrackedBone(bone3), expected));
}

TEST_F(BlockNodeTest, ProceduralChannelsReplaceWhatTheirFlagsSay)
{
    Manager();
    const uint8_t bones[] = {1, 3};
    // Differs from the bind pose in both parts, so that each flag shows on its own.
    const TQPair written = TQPair(Vec4(4, 5, 6, 0), TurnZ(0.7f));
    struct Case {
        int flags;
        bool translation, rotation;
    };
    // Bit 0 lets the rotation through and bit 1 the translation, so 3 replaces both and 0 neither.
    // The channels hold the same written values each time; only the flags change.
    for (Case c : {Case{0, false, false}, Case{3, true, true}, Case{1, false, true}, Case{2, true, false}}) {
        Manager().ClearNodes(true);
        ProceduralAnimNode* node = Manager().GetNodeFactory()->CreateProceduralAnimNode(bones, 2);
        Manager().GetTree()->GetRoot()->SetChild(0, node);
        for (int i = 0; i < 2; ++i)
            *node->GetCursor()->GetChannelTransform(i) = written;
        node->GetCursor()->SetChannelFlags(c.flags);
        Frame(0.1f);
        for (int b : {1, 3}) {
            // A part whose flag is clear keeps its bind value, even though something was written
            // to the channel.
            TQPair expected = mChain.bind[size_t(b)];
            if (c.translation)
                expected.t = written.t;
            if (c.rotation)
                expected.q = written.q;
            EXPECT_TRUE(SameTransform(*Manager().GetPose()->GetBoneTQ(b), expected)) << c.flags << " bone " << b;
        }
    }
}

// --- transitions and fades -----------------------------------------------------------------

class TransitionNodeTest : public PlaybackFixture {};

// A duration of 0 must give a weight of 1 straight away, with no frame of the old pose and no
// division by the duration. Even so, the transition is removed only in the following frame.
TEST_F(TransitionNodeTest, ABlendOfDurationZeroOutputsTheTargetInItsFirstFrame)
{
    Block* a = SimpleBlock("a", 1.0f, -1);
    Block* b = SimpleBlock("b", 2.0f, -1);
    Play(a);
    Frame(0.1f);
    Play(b, 0.0f);
    auto* t = static_cast<TransitionBlendNode*>(Manager().GetTree()->GetRoot()->GetChild(0));
    ASSERT_TRUE(t->Is(AnimTypes::TransitionBlendNode));
    Frame(0.1f);
    EXPECT_FLOAT_EQ(t->GetBlendWeight(), 1.0f);
    for (int bone = 1; bone < kBones; ++bone)
        EXPECT_TRUE(SameTransform(*Manager().GetPose()->GetBoneTQ(bone), ClipBone(2.0f, bone))) << bone;
    Frame(0.1f);
    EXPECT_EQ(CountNodes(AnimTypes::TransitionNode), 0);
}

TEST_F(TransitionNodeTest, AConnectionsDurationWinsOverTheOneAsked)
{
    Block* a = SimpleBlock("a", 1.0f, -1);
    Block* b = SimpleBlock("b", 2.0f, -1);
    const float points[] = {0.0f, 0.0f, 1.0f, 1.0f};
    auto* connection = new BlockConnection(DefRAnimFullBlockNameCrc{int32_t(Crc(kChoreName)), int32_t(Crc("a"))},
                                           DefRAnimFullBlockNameCrc{int32_t(Crc(kChoreName)), int32_t(Crc("b"))},
                                           new BlockRegistration(2, points, 2, "DT_RANIM_BLOCK_REGISTRATION"),
                                           "DT_RANIM_BLOCK_CONNECTION");
    // Set to differ from the 0.25 s passed to Play, so the duration read back shows which of the
    // two was used.
    connection->SetTransitionDuration(0.6f);
    a->AddConnection(connection);
    Play(a);
    Frame(0.3f);
    const PlaybackHandle h = Play(b, 0.25f);
    auto* t = static_cast<TransitionBlendNode*>(Manager().GetTree()->GetRoot()->GetChild(0));
    ASSERT_TRUE(t->Is(AnimTypes::TransitionBlendNode));
    EXPECT_FLOAT_EQ(t->GetDuration(), 0.6f);
    // The registration keeps the two clocks in phase: b starts where a is.
    EXPECT_NEAR(Manager().GetNodeController(h.mSerial)->GetU(), 0.3f, 1e-4f);
}

// A fade takes its placement, block id and default duration from the block under it, and looks
// through other modifiers to find that block.
TEST_F(TransitionNodeTest, AFadeOverABlockReportsPlacementAboveBlock)
{
    Block* a = SimpleBlock("a", 1.0f, -1);
    const PlaybackHandle h = Play(a);
    BlockNode* node = Manager().FindBlockNode(h.mSerial);
    FadeNode* overBlock = Manager().GetNodeFactory()->CreateFadeNode(node, 0.5f, true);
    EXPECT_EQ(overBlock->GetNodePlacement(), kDefBlockModifierAboveBlock);
    EXPECT_EQ(overBlock->GetBlockId(), h.mSerial);
    // A duration of -1 asks for the default. The nearest block lies below the first fade, so both
    // the placement and the 0.25 s come from there.
    FadeNode* overFade = Manager().GetNodeFactory()->CreateFadeNode(overBlock, -1.0f, false);
    EXPECT_EQ(overFade->GetNodePlacement(), kDefBlockModifierAboveBlock);   // modifiers are looked through
    EXPECT_FLOAT_EQ(overFade->GetDuration(), 0.25f);                       // the block's default fade-out
    DummyNode root(0);
    auto* dummy = new DummyNode(0);
    root.SetChild(0, dummy);
    // There is no block under the dummy, so the default duration falls back to 0 and the placement
    // to 0.
    FadeNode* overDummy = Manager().GetNodeFactory()->CreateFadeNode(dummy, -1.0f, true);
    EXPECT_EQ(overDummy->GetNodePlacement(), 0);
    EXPECT_FLOAT_EQ(overDummy->GetDuration(), 0.0f);
    // Only this hand-made tree is freed here. The two fades over the block are part of the
    // manager's tree.
    PlaybackNode::DeleteSubtree(overDummy);
}

// --- modifiers and overlays ----------------------------------------------------------------

// A modifier node made for a block's modifier: it counts its applications
// and takes placement and duplicate rule from the definition.
class TestModifierNode : public ModifierNode {
public:
    explicit TestModifierNode(BlockModifier const* modifier) : ModifierNode(nullptr), mModifier(modifier) {}
    std::string GetDebugString() const override { return "test modifier"; }
    int32_t GetNodePlacement() const override { return mModifier->Block()->mNodePlacement; }
    bool PreventDuplicates() const override { return mModifier->Block()->mPreventDuplicates != 0; }
    // Two nodes match when both are of this class and have the same placement, whichever block
    // they were made for. That is what lets the modifier of one block stand in for that of the
    // next; a node of another class fails the cast and does not match.
    bool IsEquivalentTo(ModifierNode const* other) const override
    {
        auto const* o = dynamic_cast<TestModifierNode const*>(other);
        return o && o->GetNodePlacement() == GetNodePlacement();
    }
    // Records inactive applications too, so the list shows both how often the node was called and
    // when it should have acted.
    void ApplyModifier(PlaybackUpdateContext&) override { applied.push_back(!IsInactive(mModifier)); }
    BlockModifier const* mModifier;
    std::vector<bool> applied;   // per application: whether it was active
};

class TestFactory : public PlaybackNodeFactory {
public:
    // The node is made without a child, and whoever asked for it puts it into the tree.
    ModifierNode* CreateModifierNode(PlaybackNode*, BlockModifier const* modifier) override
    {
        return new TestModifierNode(modifier);
    }
};

class TestCreator : public PlaybackManagerInterfaceCreator {
public:
    PlaybackNodeFactory* CreatePlaybackNodeFactory(PlaybackManager&) override { return new TestFactory(); }
};

class ModifierNodeTest : public PlaybackFixture {
protected:
    void SetUp() override
    {
        PlaybackFixture::SetUp();
        // The creator is process-wide, so a manager created from here on gets its nodes from
        // TestFactory.
        PlaybackManagerInterfaceCreator::SetInstance(PlaybackManagerInterfaceCreator::Instance(), new TestCreator());
    }
    void TearDown() override
    {
        PlaybackFixture::TearDown();
        // Puts a plain creator back, after the fixture's own teardown, so that tests of other
        // fixtures do not get the test nodes.
        PlaybackManagerInterfaceCreator::SetInstance(PlaybackManagerInterfaceCreator::Instance(),
                                                     new PlaybackManagerInterfaceCreator());
    }
    static void AddModifier(Block* block, int32_t whenActive, int32_t placement, bool preventDuplicates = false)
    {
        auto* modifier = new BlockModifier(whenActive, placement, "DT_RANIM_BLOCK_MODIFIER");
        // The constructor takes only the activation and the placement, so the duplicate rule is
        // written into the definition afterwards.
        modifier->Block()->mPreventDuplicates = preventDuplicates ? 1 : 0;
        BlockModifier* list[] = {modifier};
        block->SetModifiers(list, 1);
    }
    // Collects the nodes in iteration order, children first. The pointers hold only until a frame
    // or a start removes nodes.
    std::vector<TestModifierNode*> Modifiers()
    {
        std::vector<TestModifierNode*> found;
        for (PlaybackTreeIterator it(Manager().GetTree()->GetRoot()); !it.AtEnd(); it.Next())
            if (auto* m = dynamic_cast<TestModifierNode*>(it.Current()))
                found.push_back(m);
        return found;
    }
};

TEST_F(ModifierNodeTest, ActivationModesDecideWhenTheModifierActs)
{
    struct Case {
        int32_t whenActive;
        std::vector<bool> active;   // over three frames, the block coming in over a 0.2 s blend
    };
    // The blend covers frames 1 and 2. The fading-in mode is off in frame 3, one frame earlier
    // than the parameter setter mode of that kind. The last row depends on a setter and the block
    // has none, so it stays off.
    const Case cases[] = {
        {kModifierNever, {false, false, false}},
        {kModifierFirstUpdateOnly, {true, false, false}},
        {kModifierIfFadingIn, {true, true, false}},
        {kModifierIfNotFadingOut, {true, true, true}},
        {kModifierAlways, {true, true, true}},
        {kModifierParamSetterIsActive, {false, false, false}},   // no setter
    };
    int n = 0;
    for (Case const& c : cases) {
        const std::string from = "from" + std::to_string(n), to = "to" + std::to_string(n);
        ++n;
        Block* a = SimpleBlock(from.c_str(), 1.0f, -1);
        Block* b = SimpleBlock(to.c_str(), 2.0f, -1);
        AddModifier(b, c.whenActive, kDefBlockModifierAboveBlock);
        Manager().ClearNodes(true);
        Play(a);
        Play(b, 0.2f);
        ASSERT_EQ(Modifiers().size(), 1u);
        TestModifierNode* m = Modifiers()[0];
        for (int f = 0; f < 3; ++f)
            Frame(0.1f);
        // Each list has three entries because the node is applied in each frame, active or not;
        // comparing whole lists checks the number of calls as well.
        EXPECT_EQ(m->applied, c.active) << "mode " << c.whenActive;
    }
}

TEST_F(ModifierNodeTest, TheFadeInWeightFollowsTheIncomingBlockThenStaysOne)
{
    Block* a = SimpleBlock("a", 1.0f, -1);
    Block* b = SimpleBlock("b", 2.0f, -1);
    AddModifier(b, kModifierAlways, kDefBlockModifierAboveBlock);
    Play(a);
    Play(b, 0.2f);
    TestModifierNode* m = Modifiers()[0];
    Frame(0.1f);
    EXPECT_NEAR(m->GetFadeInWeight(), 0.5f, 1e-5f);   // smoothstep(0.5)
    EXPECT_TRUE(m->IsFadingIn());
    Frame(0.1f);
    Frame(0.1f);   // the transition has gone: fully in
    // With no transition left to ask, the weight has to settle at 1. Falling back to 0 would
    // switch the modifier off just as its block is fully in.
    EXPECT_FLOAT_EQ(m->GetFadeInWeight(), 1.0f);
    EXPECT_FALSE(m->IsFadingIn());
}

TEST_F(ModifierNodeTest, ASequenceModifierRebindsInsteadOfDuplicatingAndOutlivesItsFirstBlock)
{
    Block* a = SimpleBlock("a", 1.0f, -1);
    Block* b = SimpleBlock("b", 2.0f, -1);
    // Both modifiers are placed above the sequence and forbid duplicates. When b starts, its
    // modifier is found equivalent to the one from a, and that node is bound to b instead of a
    // second one being made.
    AddModifier(a, kModifierAlways, kDefBlockModifierAboveBlockSequence, true);
    AddModifier(b, kModifierAlways, kDefBlockModifierAboveBlockSequence, true);
    const PlaybackHandle first = Play(a);
    Frame(0.1f);
    const PlaybackHandle second = Play(b, 0.2f);
    std::vector<TestModifierNode*> found = Modifiers();
    ASSERT_EQ(found.size(), 1u);
    TestModifierNode* m = found[0];
    // The first block id keeps the start of the sequence, while the current id moves on to b.
    EXPECT_EQ(m->GetFirstBlockId(), first.mSerial);
    EXPECT_EQ(m->GetBlockId(), second.mSerial);
    DummyNode* root = Manager().GetTree()->GetRoot();
    EXPECT_EQ(root->GetChild(0), m);   // above the transition
    EXPECT_TRUE(m->GetChild(0)->Is(AnimTypes::TransitionNode));
    // Four frames of 0.1 s outlast the 0.2 s blend, so a and the transition are gone. The modifier
    // must survive its first block and end up directly over b.
    for (int f = 0; f < 4; ++f)
        Frame(0.1f);
    EXPECT_EQ(Modifiers().size(), 1u);
    EXPECT_EQ(root->GetChild(0), m);
    EXPECT_EQ(m->GetChild(0), Manager().FindBlockNode(second.mSerial));
}

// A modifier placed above a block, not above the sequence, belongs to that one block and has to
// leave the tree with it.
TEST_F(ModifierNodeTest, AModifierWhoseBlockHasGoneStepsAside)
{
    Block* a = SimpleBlock("a", 1.0f, -1);
    Block* b = SimpleBlock("b", 2.0f, -1);
    AddModifier(a, kModifierAlways, kDefBlockModifierAboveBlock);
    Play(a);
    Frame(0.1f);
    // With a duration of 0 the first frame completes the blend, so three frames are enough to drop
    // a along with the modifier above it.
    Play(b, 0.0f);
    for (int f = 0; f < 3; ++f)
        Frame(0.1f);
    EXPECT_TRUE(Modifiers().empty());
    EXPECT_EQ(CountNodes(AnimTypes::BlockNode), 1);
}

class OverlayNodeTest : public SetterNodeTest {};

TEST_F(OverlayNodeTest, ALayerHalfFadedInMovesItsBonesHalfwayAndTheBoneSetComesBack)
{
    Block* base = SimpleBlock("base", 1.0f, -1);
    // The key names the bones the layer may touch, 2 and 3, and is handed to the layer block as
    // its last argument.
    const uint32_t key = PublishOverlay("arm_overlay", {2, 3});
    Block* layer = SimpleBlock("layer", 2.0f, -1, Vec4(), key);
    RecordingSetter* setter = AddSetter(layer, kDefAlways);
    Play(base);
    ASSERT_TRUE(Manager().TransitionToBlockWithParams(layer, 1, Manager().GetTree()->GetRoot(), 0.2f, nullptr).IsValid());
    Frame(0.1f);   // the fade-in at half its time: weight 0.5
    for (int bone = 0; bone < kBones; ++bone) {
        TQPair expected = ClipBone(1.0f, bone);
        // Bones outside the overlay keep the base pose. At half time a linear ramp and a
        // smoothstep both give 0.5, so this check does not depend on the curve of the fade.
        if (bone >= 2)
            VintraMath::LerpTQPairs(expected, ClipBone(1.0f, bone), ClipBone(2.0f, bone), 0.5f);
        // Bone 0 carries root motion instead of a clip value, so it is not compared.
        if (bone > 0) {
            EXPECT_TRUE(SameTransform(*Manager().GetPose()->GetBoneTQ(bone), expected, 1e-5f)) << bone;
        }
    }
    // While the layer played, the tree worked on its bones alone; afterwards on every bone again.
    ASSERT_TRUE(setter->bones.IsValid());
    EXPECT_EQ(std::vector<uint8_t>(setter->bones.Indices(), setter->bones.Indices() + setter->bones.Count()),
              (std::vector<uint8_t>{2, 3}));
    // An invalid set means no restriction. If the overlay did not put it back, whatever is
    // evaluated after the layer would reach only bones 2 and 3.
    EXPECT_FALSE(Manager().GetTree()->GetContext().mActiveBones.IsValid());
    auto* overlay = static_cast<OverlayNode*>(Manager().GetTree()->GetRoot()->GetChild(0));
    ASSERT_TRUE(overlay->Is(AnimTypes::OverlayNode));
    EXPECT_TRUE(overlay->HasBone(3));
    EXPECT_FALSE(overlay->HasBone(1));
}

TEST_F(OverlayNodeTest, ALayerWhoseFadeOutHasEndedLeavesTheBaseAlone)
{
    Block* base = SimpleBlock("base", 1.0f, -1);
    const uint32_t key = PublishOverlay("arm_overlay", {1, 2, 3});
    Block* layer = SimpleBlock("layer", 2.0f, -1, Vec4(), key);
    Play(base);
    const PlaybackHandle h =
        Manager().TransitionToBlockWithParams(layer, 1, Manager().GetTree()->GetRoot(), 0.0f, nullptr);
    Frame(0.1f);
    // The fade-in was 0 s, so the layer covers its bones completely from its first frame.
    EXPECT_TRUE(SameTransform(*Manager().GetPose()->GetBoneTQ(3), ClipBone(2.0f, 3)));
    ASSERT_TRUE(Manager().FadeOutNode(h, 0.0f));
    Frame(0.1f);
    // The fade-out of 0 s is over in this frame although the overlay is still in the tree. The
    // layer must count for nothing by now, or its pose would stay visible for one more frame.
    for (int bone = 1; bone < kBones; ++bone)
        EXPECT_TRUE(SameTransform(*Manager().GetPose()->GetBoneTQ(bone), ClipBone(1.0f, bone))) << bone;
    Frame(0.1f);   // the faded layer goes, and the overlay with it
    // An overlay without a layer has no purpose, so it goes too and the base block remains as the
    // only block node.
    EXPECT_EQ(CountNodes(AnimTypes::OverlayNode), 0);
    EXPECT_EQ(CountNodes(AnimTypes::BlockNode), 1);
}

} // namespace

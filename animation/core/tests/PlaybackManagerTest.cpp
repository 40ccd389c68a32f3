/*
 * Drives a whole playback manager frame by frame and checks the tree it builds, the poses it gives
 * and the handles it returns. Most tests make clip blocks, start them by block or by name, advance
 * with Frame, then compare bones with the values predicted for the clips and count nodes by type.
 * A finished transition or fade leaves the tree one frame after it completes, so several tests run
 * an extra Frame before they count. Two tests call BeginFrame and Update themselves to take the
 * task-list path, where Update has to be called again, with the queued work run in between, until
 * the manager reports that it is done.
 */
#include "animation/core/tests/PlaybackTestSupport.h"
#include "animation/core/tests/TaskTestSupport.h"

#include "JovTech/Core/LibJOV/TaskBuilder.h"
#include "JovTech/Core/LibJOV/TaskList.h"

namespace {

using namespace PlaybackTest;

class PlaybackManagerTest : public PlaybackFixture {};

TEST_F(PlaybackManagerTest, ABlendTransitionFollowsTheSmoothstepAndLeavesTheTarget)
{
    // The second argument is the value ClipBone is given later to predict this block's bones. A
    // count of -1 makes the block loop, so it cannot run out during the test.
    Block* a = SimpleBlock("a", 1.0f, -1);
    Block* b = SimpleBlock("b", 2.0f, -1);
    const PlaybackHandle first = Play(a);
    ASSERT_TRUE(first.IsValid());
    EXPECT_EQ(CountNodes(AnimTypes::TransitionNode), 0);   // an empty tree takes the block directly
    Frame(0.1f);
    // The bone loops start at 1 because bone 0 carries the root motion of the step, which the
    // splice test checks separately.
    for (int bone = 1; bone < kBones; ++bone)
        EXPECT_TRUE(SameTransform(*Manager().GetPose()->GetBoneTQ(bone), ClipBone(1.0f, bone))) << bone;

    const PlaybackHandle second = Play(b, 0.25f);
    ASSERT_TRUE(second.IsValid());
    EXPECT_NE(second, first);
    EXPECT_EQ(second.mBlockCrc, Crc("b"));
    EXPECT_EQ(second.mChoreCrc, Crc(kChoreName));
    float elapsed = 0.0f;
    for (float dt : {0.1f, 0.05f}) {   // s = 0.4, then 0.6
        Frame(dt);
        elapsed += dt;
        // The usual cubic, 3s² - 2s³, gives 0.352 at s = 0.4 and 0.648 at s = 0.6. A linear blend
        // would give 0.4 and 0.6 and miss the tolerance.
        const float w = Smoothstep(elapsed / 0.25f);
        for (int bone = 1; bone < kBones; ++bone)
            EXPECT_TRUE(SameTransform(*Manager().GetPose()->GetBoneTQ(bone), BlendedBone(1.0f, 2.0f, bone, w), 1e-5f))
                << bone << " at " << elapsed;
        // The source stays in the tree under its own serial while the blend runs. The same serial
        // finds nothing once the transition has gone.
        EXPECT_TRUE(Manager().IsNodeBlendingOut(first.mSerial));
    }
    Frame(0.1f);   // complete: the target alone
    Frame(0.1f);   // the transition and its source go
    EXPECT_EQ(CountNodes(AnimTypes::BlockNode), 1);
    EXPECT_EQ(CountNodes(AnimTypes::TransitionNode), 0);
    EXPECT_EQ(Manager().GetActiveBlock(), b);
    EXPECT_EQ(Manager().FindBlockNode(first.mSerial), nullptr);
    for (int bone = 1; bone < kBones; ++bone)
        EXPECT_TRUE(SameTransform(*Manager().GetPose()->GetBoneTQ(bone), ClipBone(2.0f, bone))) << bone;
}

// A splice plays the source to its end and switches to the target inside the same step, so the
// time and the root motion of that step have to be divided between the two blocks.
TEST_F(PlaybackManagerTest, ASpliceCutsAtTheSourcesEndAndComposesTheRootMotions)
{
    Block* a = SimpleBlock("a", 1.0f, 1, Vec4(1, 0, 0));   // 1 unit along x per second
    Block* b = SimpleBlock("b", 2.0f, 1, Vec4(0, 0, 2));   // 2 units along z per second
    // Play names no transition type, so the default of the incoming block decides. Type 1 asks for
    // a splice, which needs a source that ends; block a plays once, so it qualifies.
    b->SetDefaultTransitionType(1);
    Play(a);
    for (int i = 0; i < 3; ++i)
        Frame(0.3f);   // A at 0.9 s
    const TQPair before = Manager().GetRootMotionTransform();
    EXPECT_NEAR(before.t.x, 0.9f, 1e-4f);
    Play(b, 0.25f);
    EXPECT_EQ(CountNodes(AnimTypes::TransitionSpliceNode), 1);
    Frame(0.3f);   // A's last 0.1 s, then B for 0.2 s only
    // Bone 0 of the pose holds the motion of this step alone: 0.1 s of a at 1 unit per second
    // gives x = 0.1, and 0.2 s of b at 2 units per second gives z = 0.4.
    const TQPair root = *Manager().GetPose()->GetBoneTQ(0);
    EXPECT_NEAR(root.t.x, 0.1f, 1e-4f);
    EXPECT_NEAR(root.t.z, 0.4f, 1e-4f);
    // The clock of b gets only what a left of the step, 0.3 - 0.1 = 0.2 s. Given the whole step, b
    // would run 0.1 s ahead.
    EXPECT_NEAR(Manager().GetNodeController(Manager().GetActiveBlockNode()->GetController().GetPlayingId())
                    ->GetElapsedTime(),
                0.2f, 1e-5f);
    // There is no cross-fade: past the cut the bones are those of b alone, although Play was given
    // 0.25 s.
    for (int bone = 1; bone < kBones; ++bone)
        EXPECT_TRUE(SameTransform(*Manager().GetPose()->GetBoneTQ(bone), ClipBone(2.0f, bone))) << bone;
    // The manager's own transform accumulates over the frames, so x goes from 0.9 to 1.0 while z
    // takes the 0.4 of this step.
    const TQPair after = Manager().GetRootMotionTransform();
    EXPECT_NEAR(after.t.x, 1.0f, 1e-4f);
    EXPECT_NEAR(after.t.z, 0.4f, 1e-4f);
    Frame(0.1f);
    EXPECT_EQ(CountNodes(AnimTypes::BlockNode), 1);
}

TEST_F(PlaybackManagerTest, SetChoreSetKeepsTheSameSetClearsForAnUnknownOneAndAcceptsAnEmptyName)
{
    Block* a = SimpleBlock("a", 1.0f, -1);
    Play(a);
    struct Case {
        const char* name;
        bool result;
        bool bound;
        int blockNodes;
    };
    // The rows share one manager and depend on their order: the second clears the tree, so the
    // third binds the set again but still finds 0 block nodes. An empty name returns true yet
    // leaves nothing bound, so the result alone does not tell whether GetChoreSet is null.
    const Case cases[] = {
        {kSetName, true, true, 1},       // the bound set: the tree stays
        {"no_such_set", false, false, 0},
        {kSetName, true, true, 0},
        {"", true, false, 0},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(Manager().SetChoreSet(c.name), c.result) << c.name;
        EXPECT_EQ(Manager().GetChoreSet() != nullptr, c.bound) << c.name;
        EXPECT_EQ(CountNodes(AnimTypes::BlockNode), c.blockNodes) << c.name;
    }
}

TEST_F(PlaybackManagerTest, ChoreBlocksStartByNameAndMissingOnesGiveTheInvalidHandle)
{
    // The returned pointer is not needed: the block is also in the chore, where the start by name
    // finds it.
    SimpleBlock("a", 1.0f, -1);
    EXPECT_FALSE(Manager().TransitionToChoreBlock(Crc(kChoreName), Crc("missing"), nullptr, true).IsValid());
    // Here the block name exists but the chore does not; the line before has it the other way
    // round.
    EXPECT_FALSE(Manager().TransitionToChoreBlock(Crc("other"), Crc("a"), nullptr, true).IsValid());
    const PlaybackHandle h = Manager().TransitionToChoreBlock(Crc(kChoreName), Crc("a"), nullptr, true);
    ASSERT_TRUE(h.IsValid());
    EXPECT_TRUE(Manager().IsBlockPlaying(Crc(kChoreName), Crc("a")));
    EXPECT_TRUE(Manager().IsChorePlaying(Crc(kChoreName)));
    EXPECT_FALSE(Manager().IsChorePlaying(Crc("other")));
}

TEST_F(PlaybackManagerTest, ASecondTransitionTakesTheRunningOneAsItsSource)
{
    Block* a = SimpleBlock("a", 1.0f, -1);
    Block* b = SimpleBlock("b", 2.0f, -1);
    Block* c = SimpleBlock("c", 3.0f, -1);
    Play(a);
    Frame(0.1f);
    Play(b, 0.5f);
    Frame(0.1f);
    // Kept for the pointer comparison below: the running transition has to be moved under the new
    // one as it is, not rebuilt, so that c blends in from the mix of a and b without a jump.
    PlaybackNode* running = Manager().GetTree()->GetRoot()->GetChild(0);
    ASSERT_TRUE(running->Is(AnimTypes::TransitionNode));
    const PlaybackHandle h = Play(c, 0.5f);
    ASSERT_TRUE(h.IsValid());
    PlaybackNode* top = Manager().GetTree()->GetRoot()->GetChild(0);
    ASSERT_TRUE(top->Is(AnimTypes::TransitionNode));
    EXPECT_EQ(top->GetChild(0), running);
    EXPECT_EQ(top->GetChild(1), Manager().FindBlockNode(h.mSerial));
    Frame(0.1f);
    // The blend to b stands at 0.2 s and the blend to c at 0.1 s, both short of 0.5 s, so no
    // source has been dropped yet.
    EXPECT_EQ(CountNodes(AnimTypes::BlockNode), 3);
}

TEST_F(PlaybackManagerTest, TwentyBlockNodesRefuseEveryStart)
{
    Block* a = SimpleBlock("a", 1.0f, -1);
    ASSERT_TRUE(Play(a).IsValid());
    // Play made the first node, so the loop starts at 1 and adds 19 more as layers of priority 1.
    for (int i = 1; i < PlaybackManager::kMaxBlockNodes; ++i)
        ASSERT_TRUE(Manager().TransitionToBlockWithParams(a, 1, Manager().GetTree()->GetRoot(), 0.0f, nullptr)
                        .IsValid())
            << i;
    // The literal pins the value of the limit; kMaxBlockNodes alone would let it change unnoticed.
    EXPECT_EQ(CountNodes(AnimTypes::BlockNode), 20);
    EXPECT_FALSE(Play(a).IsValid());
    EXPECT_FALSE(Manager().PlayChoreBlock(Crc(kChoreName), Crc("a"), 0.0f, nullptr).IsValid());
    // The serial of a live node is used so that the refusal comes from the limit and not from a
    // missing target. The final count shows that no refused start left a node behind.
    const int32_t serial = Manager().GetActiveBlockNode()->GetController().GetPlayingId();
    EXPECT_FALSE(Manager().PlayChoreBlockOnNode(PlaybackHandle{serial, 0, 0, 0}, Crc(kChoreName), Crc("a"), 0.1f,
                                                nullptr)
                     .IsValid());
    EXPECT_EQ(CountNodes(AnimTypes::BlockNode), 20);
}

TEST_F(PlaybackManagerTest, OverlaysOrderByPriorityAroundAnExistingOne)
{
    Block* base = SimpleBlock("base", 1.0f, -1);
    Block* layer = SimpleBlock("layer", 2.0f, -1);
    Play(base);
    // Overlays nest with the higher priority outside. Started in the order 2, 1, 3, they end as
    // root, 3, 2, 1, base, whatever the order of the calls.
    DummyNode* root = Manager().GetTree()->GetRoot();
    ASSERT_TRUE(Manager().TransitionToBlockWithParams(layer, 2, root, 0.0f, nullptr).mOverlay);
    auto* two = static_cast<OverlayNode*>(root->GetChild(0));
    ASSERT_TRUE(two->Is(AnimTypes::OverlayNode));

    Manager().TransitionToBlockWithParams(layer, 1, root, 0.0f, nullptr);   // below: around the base
    // The root's child must not change here: the new overlay goes in below the one of priority 2.
    EXPECT_EQ(root->GetChild(0), two);
    auto* one = static_cast<OverlayNode*>(two->GetChild(0));
    ASSERT_TRUE(one->Is(AnimTypes::OverlayNode));
    EXPECT_EQ(one->GetLayerPriority(), 1);
    EXPECT_TRUE(one->GetChild(0)->Is(AnimTypes::BlockNode));

    Manager().TransitionToBlockWithParams(layer, 3, root, 0.0f, nullptr);   // above it
    auto* three = static_cast<OverlayNode*>(root->GetChild(0));
    ASSERT_TRUE(three->Is(AnimTypes::OverlayNode));
    EXPECT_EQ(three->GetLayerPriority(), 3);
    EXPECT_EQ(three->GetChild(0), two);
    Frame(0.1f);
    // The active block is found down the base side of the overlays, so three layers on top do not
    // change it.
    EXPECT_EQ(Manager().GetActiveBlock(), base);
}

TEST_F(PlaybackManagerTest, PlayChoreBlockGoesBetweenAModifierAndItsBlock)
{
    Block* base = SimpleBlock("base", 1.0f, -1);
    SimpleBlock("layer", 2.0f, -1);
    Play(base);
    DummyNode* root = Manager().GetTree()->GetRoot();
    PlaybackNode* block = root->GetChild(0);
    // Building the modifier over the block is enough to put it in the block's slot under the root,
    // as the next check confirms.
    auto* modifier = new PlainModifier(block);
    ASSERT_EQ(root->GetChild(0), modifier);
    ASSERT_TRUE(Manager().PlayChoreBlock(Crc(kChoreName), Crc("layer"), 0.0f, nullptr).IsValid());
    EXPECT_EQ(root->GetChild(0), modifier);
    // The overlay is placed directly above the block, so the modifier now acts on the base and the
    // layer together.
    PlaybackNode* overlay = modifier->GetChild(0);
    ASSERT_TRUE(overlay->Is(AnimTypes::OverlayNode));
    EXPECT_EQ(overlay->GetChild(0), block);
    Frame(0.1f);
}

TEST_F(PlaybackManagerTest, FadingOutATransitionsTargetFadesTheWholeTransition)
{
    Block* a = SimpleBlock("a", 1.0f, -1);
    Block* b = SimpleBlock("b", 2.0f, -1);
    Play(a);
    const PlaybackHandle h = Play(b, 0.5f);
    DummyNode* root = Manager().GetTree()->GetRoot();
    PlaybackNode* transition = root->GetChild(0);
    EXPECT_FALSE(Manager().FadeOutNode(PlaybackHandle{}, 0.2f));
    // The handle names b, the target, but the fade is put above the transition. Fading b alone
    // would leave a in the tree.
    ASSERT_TRUE(Manager().FadeOutNode(h, 0.0f));
    auto* fade = static_cast<FadeNode*>(root->GetChild(0));
    ASSERT_TRUE(fade->Is(AnimTypes::FadeNode));
    EXPECT_EQ(fade->GetChild(0), transition);
    EXPECT_TRUE(fade->IsFadingOut());
    Frame(0.1f);   // found complete: the subtree is not evaluated
    EXPECT_TRUE(fade->IsRemoved());
    Frame(0.1f);   // and goes
    // The nodes were removed in the frame just run, so fade and transition must not be
    // dereferenced from here on.
    EXPECT_EQ(root->GetChild(0), nullptr);
    EXPECT_EQ(CountNodes(AnimTypes::BlockNode), 0);
}

// Counts the finished updates it is told of and keeps the time step of the last one.
class CountingListener : public PlaybackManagerListener {
public:
    void OnUpdateFinished(PlaybackManager&, float timeStep) override
    {
        ++calls;
        lastStep = timeStep;
    }
    int calls = 0;
    float lastStep = 0.0f;
};

TEST_F(PlaybackManagerTest, AnUpdateWithATaskListStopsAfterTheFirstHalfOfTheFinish)
{
    Block* a = SimpleBlock("a", 1.0f, -1);
    Play(a);
    auto* counting = new CountingListener();
    counting->mOwned = true;   // the manager deletes it
    Manager().AddListener(counting);
    // The reference is good only while the manager, which owns the listener, is alive.
    CountingListener& listener = *counting;
    Frame(0.1f);
    EXPECT_EQ(listener.calls, 1);

    Manager().BeginFrame(0.2f);
    jov::TaskBuilder words(8192);
    int calls = 0;
    bool sawFinishHalf = false;
    // The cap of 8 calls turns a manager that makes no progress into a failed assertion instead of
    // an endless loop.
    while (!Manager().IsUpdateDone() && calls < 8) {
        jov::TaskList list(64);
        PlaybackTaskList tasks{&words, &list};
        Manager().Update(&tasks);
        ++calls;
        if (Manager().GetUpdateState() == PlaybackManager::kFinish) {
            sawFinishHalf = true;
            EXPECT_EQ(listener.calls, 1);   // not yet told
        }
        // The queued work has to run before the next Update, which builds on its results, and
        // before the builder it was filled through is rewound.
        TaskTest::DrainOnWorkers(list, 2);
        words.Rewind();
        if (sawFinishHalf)
            break;
    }
    ASSERT_TRUE(sawFinishHalf);
    // Without a task list the second half of the finish runs in place. Only now is the listener
    // told, with the 0.2 s that BeginFrame was given.
    Manager().Update(nullptr);
    EXPECT_TRUE(Manager().IsUpdateDone());
    EXPECT_EQ(listener.calls, 2);
    EXPECT_FLOAT_EQ(listener.lastStep, 0.2f);
}

TEST_F(PlaybackManagerTest, ASecondRebuildReplacesTheTreeAndItsNodes)
{
    Block* a = SimpleBlock("a", 1.0f, -1);
    Play(a);
    Manager().RebuildTree();   // the sanitizer build sees the old tree's nodes go
    EXPECT_EQ(CountNodes(AnimTypes::BlockNode), 0);
    // A start and a full frame on the new tree would run into any pointer the manager had kept to
    // the old nodes.
    EXPECT_TRUE(Play(a).IsValid());
    Frame(0.1f);
}

TEST_F(PlaybackManagerTest, DummyNodesTakeLayersAndProceduralNodesStop)
{
    Block* a = SimpleBlock("a", 1.0f, -1);
    SimpleBlock("layer", 2.0f, -1);
    const PlaybackHandle h = Play(a);
    const int32_t id = Manager().InsertDummyAbove(h.mSerial);
    ASSERT_NE(id, 0);
    // An id of 0 stands for failure, both as the result and as a serial that names no node.
    EXPECT_EQ(Manager().InsertDummyAbove(0), 0);
    // Far above the id just given out, so no dummy has it. The start is then refused instead of
    // falling back to the root.
    int32_t missing = id + 1000;
    EXPECT_FALSE(Manager().PlayChoreBlockWithController(Crc(kChoreName), Crc("layer"), &missing, 0.0f, nullptr)
                     .IsValid());
    const PlaybackHandle layered =
        Manager().PlayChoreBlockWithController(Crc(kChoreName), Crc("layer"), &id, 0.0f, nullptr);
    ASSERT_TRUE(layered.IsValid());
    EXPECT_TRUE(Manager().FindDummyNode(id)->GetChild(0)->Is(AnimTypes::OverlayNode));

    DummyNode* root = Manager().GetTree()->GetRoot();
    const uint8_t bones[] = {2};
    ProceduralAnimNode* procedural = Manager().GetNodeFactory()->CreateProceduralAnimNode(bones, 1);
    // The procedural node becomes a layer of priority 5 over whatever the root holds in slot 0.
    Manager().GetNodeFactory()->CreateOverlayNode(root, 0, procedural, 5);
    EXPECT_EQ(Manager().FindProceduralNode(procedural->GetId()), procedural);
    EXPECT_FALSE(Manager().StopNode(procedural->GetId() + 1000));
    // Copied first, because the node no longer exists when the id is looked up again after the two
    // frames.
    const int32_t proceduralId = procedural->GetId();
    ASSERT_TRUE(Manager().StopNode(proceduralId));
    Frame(0.1f);
    Frame(0.1f);
    EXPECT_EQ(Manager().FindProceduralNode(proceduralId), nullptr);
    EXPECT_EQ(Manager().GetActiveBlock(), a);
}

// Fifty characters, each blending between two three-clip blocks at speeds
// of its own: updated with task lists run on workers, and without.
TEST_F(PlaybackManagerTest, ManagersUpdatedThroughTaskListsOnWorkersGiveTheDirectPoses)
{
    static SpeedParams prototype;   // the registry keeps it for the process
    RegisterParams(GetParamRegistry(), "SpeedParams", "Speed", &prototype);
    const int32_t kind = int32_t(prototype.GetTypeId());
    Block* walk = MappedBlock("walk", 1.0f, kind);
    Block* run = MappedBlock("run", 4.0f, kind);
    constexpr int kCharacters = 50;
    std::vector<std::unique_ptr<PlaybackManager>> direct, tasked;
    for (int i = 0; i < 2 * kCharacters; ++i) {
        auto m = std::make_unique<PlaybackManager>();
        m->RebuildTree();
        ASSERT_TRUE(m->SetChoreSet(kSetName));
        m->SetSkeleton(mChain.skeleton.get(), nullptr);
        SpeedParams speed;
        // Taking i modulo 50 gives direct[i] and tasked[i] the same speed, from 1.0 for the first
        // pair to 3.94 for the last, so the pairs must agree while the characters differ.
        speed.SetValue(0, 1.0f + 0.06f * float(i % kCharacters));
        ASSERT_TRUE(m->TransitionToBlock(walk, &speed, 0.0f).IsValid());
        (i < kCharacters ? direct : tasked).push_back(std::move(m));
    }
    jov::TaskBuilder words(1u << 16);
    for (int frame = 0; frame < 6; ++frame) {
        // Frames 0 and 1 play walk alone, frames 2 and 3 are inside the 0.25 s blend, frame 4
        // completes it and frame 5 runs after it.
        if (frame == 2) {
            for (int i = 0; i < 2 * kCharacters; ++i) {
                SpeedParams speed;
                speed.SetValue(0, 3.5f - 0.05f * float(i % kCharacters));
                PlaybackManager& m = *(i < kCharacters ? direct : tasked)[size_t(i % kCharacters)];
                ASSERT_TRUE(m.TransitionToBlock(run, &speed, 0.25f).IsValid());
            }
        }
        for (auto& m : direct) {
            m->BeginFrame(0.1f);
            m->Update(nullptr);
            ASSERT_TRUE(m->IsUpdateDone());
        }
        for (auto& m : tasked)
            m->BeginFrame(0.1f);
        // All tasked managers put their work into one list per round and drop out as they finish.
        // The tenth round passes no list, so a manager still waiting completes in place and the
        // check below holds however many rounds it needed.
        for (int round = 0; round < 10; ++round) {
            jov::TaskList list(1024);
            PlaybackTaskList tasks{&words, &list};
            for (auto& m : tasked)
                if (!m->IsUpdateDone())
                    m->Update(round == 9 ? nullptr : &tasks);
            TaskTest::DrainOnWorkers(list, 4);
            words.Rewind();
        }
        for (int i = 0; i < kCharacters; ++i) {
            ASSERT_TRUE(tasked[size_t(i)]->IsUpdateDone()) << i;
            Pose const& a = *direct[size_t(i)]->GetPose();
            Pose const& b = *tasked[size_t(i)]->GetPose();
            for (int bone = 0; bone < kBones; ++bone)
                ASSERT_TRUE(SameTransform(*a.GetBoneTQ(bone), *b.GetBoneTQ(bone), 1e-6f)) << i << " bone " << bone;
            ASSERT_TRUE(SameTransform(direct[size_t(i)]->GetRootMotionTransform(),
                                      tasked[size_t(i)]->GetRootMotionTransform(), 1e-6f))
                << i;
            // Checks the model-space result in the controller too, where the differences of the
            // ancestors add up; hence the tolerance of 1e-5 instead of 1e-6.
            const VintraMath::Vec4 ta = direct[size_t(i)]->GetController().GetBoneModelTranslation(3);
            const VintraMath::Vec4 tb = tasked[size_t(i)]->GetController().GetBoneModelTranslation(3);
            ASSERT_NEAR(ta.y, tb.y, 1e-5f) << i;
        }
    }
    // The characters blend at weights of their own.
    EXPECT_FALSE(direct[0]->GetActiveBlockController()->GetBlendSet() ==
                 direct[kCharacters - 1]->GetActiveBlockController()->GetBlendSet());
}

} // namespace

// The animation controller: its storage, model-space transforms, matrix
// getters, and skinning buffers that the renderer reads as bone palettes,
// written by tasks on worker threads.
#include "animation/core/Controller.h"
#include "animation/core/Pose.h"
#include "animation/core/tests/PoseTestSupport.h"
#include "animation/core/tests/TaskTestSupport.h"

#include "JovTech/Core/LibJOV/TaskBuilder.h"
#include "JovTech/Core/LibJOV/TaskList.h"
#include "JovTech/System/MorvekRenderer/Scene/MorphFactors.h"

#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace Morvek::Animation;
using namespace PoseTest;
using VintraMath::Mat44;

using PoseTest::kHalfPi;

// The published buffer is read through a cast to BonePoseEntry below, which needs rows of the same
// size.
static_assert(sizeof(Morvek::BonePoseEntry) == sizeof(TQPair), "a skinning row is a palette entry");

// Compares bytes, so a rounded value or a negative zero counts as different. That suits getters
// which must hand out the identity itself and not a computed near match.
bool IsIdentity(Mat44 const& m)
{
    const Mat44 id;
    return std::memcmp(&m, &id, sizeof m) == 0;
}

// With -1 as every parent no bone inherits anything, so model space must equal the local
// transforms.
TEST(ControllerTest, RootOnlySkeletonsHaveModelEqualToLocal)
{
    Rig rig({-1, -1, -1}, {Move(1, 0, 0), TQPair(Vec4(0, 2, 0, 0), TurnZ(kHalfPi)), Move(0, 0, 3)});
    Controller controller;
    ASSERT_TRUE(controller.Init(rig.skeleton.get(), nullptr));
    // Five transforms for each of the three bones: local, model, own inverse base and two skinning
    // buffers.
    EXPECT_EQ(controller.GetStorageTransforms(), 15u);
    for (int i = 0; i < 3; ++i) {
        // No ComputeModelSpace call has been made yet, so Init itself must fill model space from
        // the bind pose.
        EXPECT_TRUE(SameTransform(controller.GetModel()[i], rig.bind[i])) << i;
        TQPair skin;
        VintraMath::ComposeRigidTransforms(skin, controller.GetModel()[i], controller.GetInverseBase()[i]);
        EXPECT_TRUE(SameTransform(skin, Identity())) << i;  // the own inverse base undoes the bind pose
        // Both buffers start as the identity, so a reader gets usable rows before the first
        // publish.
        EXPECT_TRUE(SameTransform(controller.GetSkinningBuffer(0)[i], Identity()));
        EXPECT_TRUE(SameTransform(controller.GetSkinningBuffer(1)[i], Identity()));
    }
    // Writing through GetLocal changes nothing in model space until ComputeModelSpace runs.
    controller.GetLocal()[1] = Move(7, 0, 0);
    controller.ComputeModelSpace();
    EXPECT_TRUE(SameTransform(controller.GetModel()[1], Move(7, 0, 0)));
}

TEST(ControllerTest, ModelSpaceFollowsTheAttachedPoseThroughTheChain)
{
    Rig rig(Rig::Chain(3), {Move(0, 0, 0), Move(1, 0, 0), Move(1, 0, 0)});
    Controller controller;
    ASSERT_TRUE(controller.Init(rig.skeleton.get(), nullptr));
    Pose pose(rig.skeleton.get(), nullptr);
    controller.AttachPose(pose);
    // After attaching, the pose's bones are the controller's local storage, so a change made
    // through the pose reaches the next ComputeModelSpace without a copy.
    ASSERT_EQ(pose.GetBones(), controller.GetLocal());
    pose.SetBoneTQ(1, TQPair(Vec4(1, 0, 0, 0), TurnZ(kHalfPi)));
    controller.ComputeModelSpace();
    // Bone 1 stands at (1, 0, 0) and turns by 90 degrees, which swings bone 2's offset (1, 0, 0)
    // to (0, 1, 0). The sum is (1, 1, 0), and bone 2 inherits the turn.
    EXPECT_TRUE(SameTransform(controller.GetModel()[2], TQPair(Vec4(1, 1, 0, 0), TurnZ(kHalfPi))));
    const Vec4 t = controller.GetBoneModelTranslation(2);
    EXPECT_NEAR(t.y, 1.0f, 1e-5f);
    Mat44 m;
    controller.GetBoneModelSpaceMatrix(2, m);
    EXPECT_NEAR(m.m[3][0], 1.0f, 1e-5f);
    EXPECT_NEAR(m.m[3][1], 1.0f, 1e-5f);
    EXPECT_EQ(m.m[3][3], 1.0f);
    EXPECT_NEAR(m.m[0][1], 1.0f, 1e-5f);  // x turns onto y (row-vector matrix)
    // Round trip: the matrix read from bone 2 is written to bone 0, whose model transform must
    // then match. The write lands in model space directly, with no compute pass between.
    controller.SetBoneFromMatrix(0, m);
    EXPECT_TRUE(SameTransform(controller.GetModel()[0], controller.GetModel()[2]));
}

// A bone written from a matrix with a NaN or infinite value keeps what it
// had, said once with the owner; the next good matrix is taken again.
TEST(ControllerTest, ANonFiniteBoneMatrixKeepsTheBoneAndIsLoggedOnce)
{
    Rig rig(Rig::Chain(2), {Move(1, 0, 0), Move(1, 0, 0)});
    Controller controller;
    ASSERT_TRUE(controller.Init(rig.skeleton.get(), nullptr));
    // The owner's number is what the log line names, so it is set before the first bad matrix.
    controller.SetOwner(9);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* name;
        int row, column;
        float value;
    } cases[] = {{"NaN translation", 3, 1, nan}, {"infinite rotation", 0, 0, inf}, {"NaN rotation", 2, 1, nan},
                 {"minus infinity", 1, 2, -inf}};
    // Capturing starts before the first rejected matrix, so the comparison at the end sees all
    // that was logged.
    testing::internal::CaptureStderr();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Mat44 good;
        good.m[3][0] = 5.0f;
        // Each case first stores a good value of its own, so a rejected write can be told from one
        // that reset the bone to the identity.
        controller.SetBoneFromMatrix(1, good);
        const TQPair before = controller.GetModel()[1];
        // The bad matrix differs from the accepted one in a single element, so that element alone
        // must cause the refusal. The cases cover both the rotation rows and the translation row.
        Mat44 bad = good;
        bad.m[c.row][c.column] = c.value;
        controller.SetBoneFromMatrix(1, bad);
        EXPECT_TRUE(SameTransform(controller.GetModel()[1], before));
        EXPECT_EQ(controller.GetModel()[1].t.x, 5.0f);
    }
    Mat44 next;
    next.m[3][2] = 2.0f;
    controller.SetBoneFromMatrix(1, next);
    EXPECT_EQ(controller.GetModel()[1].t.z, 2.0f) << "a good matrix is taken again";
    const std::string log = testing::internal::GetCapturedStderr();
    // Four matrices were refused with good ones accepted in between, yet one line is expected: a
    // good matrix does not arm the message again.
    EXPECT_EQ(log, "animation pose: entity 9 was given a NaN or infinite value; the last good value is kept\n");
}

TEST(ControllerTest, MatrixGettersOutsideTheLevelGiveTheIdentity)
{
    Rig rig(Rig::Chain(4), {Move(1, 0, 0), Move(1, 0, 0), Move(1, 0, 0), Move(1, 0, 0)});
    Controller controller;
    ASSERT_TRUE(controller.Init(rig.skeleton.get(), nullptr));
    Mat44 m;
    // The level has bones 0 to 3, so these are one below, one past the end and far past it.
    for (int bone : {-1, 4, 1000}) {
        // The output is dirtied before each call; a getter that returned without writing would
        // otherwise pass on the identity left by the previous one.
        m.m[0][1] = 5;
        controller.GetBoneModelSpaceMatrix(bone, m);
        EXPECT_TRUE(IsIdentity(m)) << bone;
        m.m[0][1] = 5;
        controller.GetModelToBoneBaseMatrix(bone, m);
        EXPECT_TRUE(IsIdentity(m)) << bone;
        m.m[0][1] = 5;
        controller.GetBoneToParentBaseMatrix(bone, m);
        EXPECT_TRUE(IsIdentity(m)) << bone;
    }
    controller.GetBoneModelSpaceMatrix(3, m);
    // Four steps of 1 along x put bone 3 at 4 in model space. The model-to-bone base matrix undoes
    // that with -4, and the offset from its parent is a single step of 1.
    EXPECT_NEAR(m.m[3][0], 4.0f, 1e-5f);
    controller.GetModelToBoneBaseMatrix(3, m);
    EXPECT_NEAR(m.m[3][0], -4.0f, 1e-5f);
    controller.GetBoneToParentBaseMatrix(3, m);
    EXPECT_NEAR(m.m[3][0], 1.0f, 1e-5f);
    // A smaller level of detail hides the bones beyond it.
    ASSERT_TRUE(rig.skeleton->AddLevelOfDetail(2));
    controller.GetBoneModelSpaceMatrix(3, m);
    EXPECT_TRUE(IsIdentity(m));
    // A controller that was never initialised has no bones, so even bone 0 is out of range. Init
    // without a skeleton reports failure.
    Controller empty;
    empty.GetBoneModelSpaceMatrix(0, m);
    EXPECT_TRUE(IsIdentity(m));
    EXPECT_FALSE(empty.Init(nullptr, nullptr));
}

TEST(ControllerTest, ASharedInverseBaseIsNotAllocatedAgain)
{
    Rig rig(Rig::Chain(5));
    // Declared before the controllers so that it outlives them: they keep the pointer and do not
    // copy the array.
    const std::vector<TQPair> shared(5, Identity());
    Controller a, b;
    ASSERT_TRUE(a.Init(rig.skeleton.get(), shared.data()));
    ASSERT_TRUE(b.Init(rig.skeleton.get(), shared.data()));
    // Four transforms for each of five bones; a controller with its own inverse base needs a
    // fifth.
    EXPECT_EQ(a.GetStorageTransforms(), 20u);
    EXPECT_EQ(b.GetStorageTransforms(), 20u);
    EXPECT_EQ(a.GetInverseBase(), shared.data());
    a.Release();
    EXPECT_EQ(a.GetModel(), nullptr);
}

TEST(ControllerTest, APublishedBufferReadsBackAsBonePaletteRows)
{
    Rig rig(Rig::Chain(3), {Move(0, 0, 1), TQPair(Vec4(1, 0, 0, 0), TurnZ(0.5f)), Move(0, 2, 0)});
    // With an identity inverse base the skinning rows equal model space, so they can be compared
    // with GetModel directly.
    const std::vector<TQPair> identities(3, Identity());
    Controller controller;
    ASSERT_TRUE(controller.Init(rig.skeleton.get(), identities.data()));
    controller.ComputeModelSpace();
    // The buffer index is static, shared by all controllers. Ending on 0 leaves it as other tests
    // expect it.
    for (int index : {1, 0}) {
        Controller::SetCurrentBufferIndex(index);
        controller.PublishSkinning();
        EXPECT_EQ(controller.GetCurrentBuffer(), controller.GetSkinningBuffer(index));
        const auto* rows = reinterpret_cast<const Morvek::BonePoseEntry*>(controller.GetCurrentBuffer());
        for (int i = 0; i < 3; ++i) {
            // Fixes the row layout the palette relies on: translation x, y, z and rotation x, y,
            // z, w, each starting at element 0.
            const TQPair row(Vec4(rows[i].translation[0], rows[i].translation[1], rows[i].translation[2], 0),
                             Quat(rows[i].rotation[0], rows[i].rotation[1], rows[i].rotation[2], rows[i].rotation[3]));
            EXPECT_TRUE(SameTransform(row, controller.GetModel()[i])) << i;
        }
    }
}

// Sixty-four characters compute and publish as tasks on four workers while
// the main thread reads the buffer the renderer holds.
TEST(ControllerTest, TasksPublishOneBufferWhileTheOtherIsRead)
{
    constexpr int kControllers = 64;
    constexpr int kBones = 20;
    Rig rig(Rig::Chain(kBones), std::vector<TQPair>(kBones, TQPair(Vec4(0, 1, 0, 0), TurnZ(0.1f))));
    std::vector<Controller> controllers(kControllers);
    for (Controller& c : controllers)
        ASSERT_TRUE(c.Init(rig.skeleton.get(), nullptr));
    // Publishing goes to buffer 1, which leaves buffer 0 to the reading thread. The index is set
    // before any thread starts and not changed while they run.
    Controller::SetCurrentBufferIndex(1);
    std::atomic<bool> done{false};
    float checksum = 0.0f;
    {
        // Two lists keep the phases apart: skinning is made from model space, so the first list is
        // drained before any publishing task is queued.
        jov::TaskList model(256), publish(256);
        jov::TaskBuilder modelWords(8192), publishWords(8192);
        for (Controller& c : controllers)
            c.ComputeModelSpace(&modelWords, &model);
        std::thread runner([&] {
            TaskTest::DrainOnWorkers(model, 4);
            for (Controller& c : controllers)
                c.PublishSkinning(&publishWords, &publish);
            TaskTest::DrainOnWorkers(publish, 4);
            // Set only after the publish list is drained, so the reader keeps reading for as long
            // as tasks may be writing.
            done = true;
        });
        // The renderer's side: buffer 0, which no task writes this frame.
        do {
            // Buffer 0 still holds the identity from Init, so each read adds a w of 1 and one pass
            // over the controllers adds 64. The loop body runs before the flag is tested, so at
            // least one pass is made.
            for (Controller const& c : controllers)
                checksum += c.GetSkinningBuffer(0)[kBones - 1].q.w;
        } while (!done);
        // The thread uses the lists and builders by reference, so it must be joined before this
        // scope destroys them.
        runner.join();
    }
    EXPECT_GT(checksum, 0.0f);
    for (Controller const& c : controllers) {
        // Model ∘ own inverse base of the bind pose is the identity.
        EXPECT_TRUE(SameTransform(c.GetSkinningBuffer(1)[kBones - 1], Identity(), 1e-4f));
        EXPECT_TRUE(SameTransform(c.GetSkinningBuffer(0)[kBones - 1], Identity()));
    }
    // Puts the shared index back, as it would otherwise carry over into later tests.
    Controller::SetCurrentBufferIndex(0);
}

// The frame's model-space pass against each controller composing alone, bit
// for bit: 1, 3, 4, 5 and 9 controllers of one skeleton, and a mix where a
// copy of the skeleton joins its group of four while a skeleton of as many
// bones but other parents does not; at once and as tasks. A controller
// removed before the pass runs is left as it was.
TEST(ControllerTest, TheModelSpacePassGivesEachControllerTheBitsItGetsAlone)
{
    constexpr int kBones = 24;
    std::vector<int> tree;
    // A binary tree with each parent before its children: bones 1 and 2 hang from 0, bones 3 and 4
    // from 1.
    for (int i = 0; i < kBones; ++i)
        tree.push_back(i == 0 ? -1 : (i - 1) / 2);
    const std::vector<TQPair> bind(kBones, TQPair(Vec4(0, 1, 0, 0), TurnZ(0.1f)));
    // The copy has the same parents and bind pose but is another object, so it can join the group
    // only if skeletons are matched by structure and not by address.
    Rig chain(Rig::Chain(kBones), bind), chainCopy(Rig::Chain(kBones), bind), branching(tree, bind);
    Skeleton* a = chain.skeleton.get();
    Skeleton* b = chainCopy.skeleton.get();
    Skeleton* t = branching.skeleton.get();
    struct Case {
        const char* name;
        std::vector<Skeleton*> skeletons;
    };
    // The counts lie on both sides of a group of four. The mixed case holds seven controllers with
    // chain parents, five of a and two of b, and four with branching parents, in interleaved
    // order.
    const Case cases[] = {
        {"one", {a}},
        {"three", {a, a, a}},
        {"four", {a, a, a, a}},
        {"five", {a, a, a, a, a}},
        {"nine", {a, a, a, a, a, a, a, a, a}},
        {"mixed", {a, t, b, a, t, a, b, t, a, a, t}},
    };
    for (Case const& c : cases)
        for (bool asTasks : {false, true}) {
            const size_t n = c.skeletons.size();
            // Sized once, with a place for the removed controller. The pass refers to the
            // controllers until it runs, so the vector must not grow and move them.
            std::vector<Controller> passed(n + 1), alone(n);
            ModelSpacePass pass;
            for (size_t k = 0; k < n; ++k) {
                ASSERT_TRUE(passed[k].Init(c.skeletons[k], nullptr));
                ASSERT_TRUE(alone[k].Init(c.skeletons[k], nullptr));
                for (int i = 0; i < kBones; ++i) {
                    // The values differ for each bone and each controller, so a result written to
                    // the wrong controller or lane would show. The rotations are not unit length,
                    // so both routes must treat such input alike.
                    const float x = 0.31f * float(i) + 0.77f * float(k);
                    const TQPair local(Vec4(std::sin(x), 0.5f + 0.01f * float(i), std::cos(x * 1.3f), 0),
                                       Quat(std::sin(x) * 0.4f, std::cos(x * 0.7f), 0.3f - std::sin(x * 2), 1.1f));
                    passed[k].GetLocal()[i] = local;
                    alone[k].GetLocal()[i] = local;
                }
                alone[k].ComputeModelSpace();
                pass.Add(passed[k]);
            }
            // One more, added and then removed, as a character destroyed
            // before the pass runs.
            Controller& removed = passed[n];
            ASSERT_TRUE(removed.Init(a, nullptr));
            const TQPair before = removed.GetModel()[kBones - 1];
            // A change near the top of the chain would move the last bone, so that bone reveals
            // whether the removed controller was composed after all.
            removed.GetLocal()[1] = Move(5, 0, 0);
            pass.Add(removed);
            pass.Remove(removed);
            EXPECT_EQ(pass.GetCount(), int(n));
            if (asTasks) {
                jov::TaskList list(64);
                jov::TaskBuilder words(4096);
                pass.Run(&words, &list);
                TaskTest::DrainOnWorkers(list, 3);
            } else {
                pass.Run();
            }
            // Running empties the pass, so controllers have to be added again for the next frame.
            EXPECT_EQ(pass.GetCount(), 0);
            EXPECT_TRUE(SameTransform(removed.GetModel()[kBones - 1], before, 0.0f)) << c.name;
            for (size_t k = 0; k < n; ++k)
                for (int i = 0; i < kBones; ++i) {
                    TQPair const& g = passed[k].GetModel()[i];
                    TQPair const& e = alone[k].GetModel()[i];
                    const float got[8] = {g.t.x, g.t.y, g.t.z, g.t.w, g.q.x, g.q.y, g.q.z, g.q.w};
                    const float want[8] = {e.t.x, e.t.y, e.t.z, e.t.w, e.q.x, e.q.y, e.q.z, e.q.w};
                    // Bits are compared because a float comparison would treat 0 and -0 as equal.
                    // The w of the translation is included, so even that lane must match.
                    for (int lane = 0; lane < 8; ++lane)
                        ASSERT_EQ(std::bit_cast<uint32_t>(got[lane]), std::bit_cast<uint32_t>(want[lane]))
                            << c.name << (asTasks ? " as tasks" : " at once") << ", controller " << k << " bone " << i
                            << " lane " << lane;
                }
        }
}

} // namespace

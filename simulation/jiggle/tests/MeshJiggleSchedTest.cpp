// The jiggle update as a task program on worker threads, against the direct
// update on the same records: the commands it appends, the context a worker
// builds from them, the step clamp, the write-back into the pose buffer, and
// a hundred frames of four walking rigs run side by side.
//
// FourRigsOnTwoWorkers... runs several components' tasks at once on two
// workers; it is the one to run under ThreadSanitizer.

#include "simulation/jiggle/MeshJiggleSched.h"
#include "simulation/jiggle/MeshJiggleSim.h"
#include "simulation/jiggle/tests/JiggleTestSupport.h"

#include "animation/core/Controller.h"
#include "animation/core/Skeleton.h"
#include "animation/core/tests/TaskTestSupport.h"

#include "JovTech/Core/LibJOV/JovTask.h"
#include "JovTech/Core/LibJOV/TaskBuilder.h"
#include "JovTech/Core/LibJOV/TaskList.h"
#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Quat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using Morvek::MeshJiggleBone;
using Morvek::MeshJiggleRestrictEllipse;
using Morvek::MeshJiggleSim;
using Morvek::MeshJiggleSimSched;
using Morvek::MeshJiggleSimTaskContext;
using Morvek::MeshJiggleSpringConstraint;
using VintraMath::Mat44;
using VintraMath::Quat;
using VintraMath::TQPair;
using VintraMath::Vec4;
namespace Task = jov::Task;

// Indices into the skeleton built in SetUp; they must agree with its parent table.
constexpr int kRoot = 0, kP = 1, kJ1 = 2, kJ2 = 3, kOther = 4;

// The axis must have unit length, or the quaternion won't be a unit one.
Quat SchedTurn(float ax, float ay, float az, float angle)
{
    const float s = std::sin(angle * 0.5f);
    return Quat(ax * s, ay * s, az * s, std::cos(angle * 0.5f));
}

// The records of one component: a chain of two jiggle bones up the bone P,
// optionally an ellipsoid that keeps the first inside a ball about P and a
// spring from it to the bone beside the root.
struct SchedRig {
    // The vectors own the records and sim only points into them, so after Attach they must not
    // grow or be reassigned without attaching again.
    std::vector<MeshJiggleBone> bones;
    std::vector<MeshJiggleRestrictEllipse> ellipses;
    std::vector<MeshJiggleSpringConstraint> springs;
    MeshJiggleSim sim;

    explicit SchedRig(bool withEllipseAndSpring)
    {
        // The first bone hangs from the animated bone P and has no jiggle parent (-1). The second
        // hangs from J1 and names record 0 as its jiggle parent, which is an index into bones, not
        // into the skeleton.
        for (int i = 0; i < 2; ++i) {
            MeshJiggleBone b{};
            b.mSkeletonIndex = i == 0 ? kJ1 : kJ2;
            b.mSkeletonParentIndex = i == 0 ? kP : kJ1;
            b.mRestOffset = Vec4(0, 1, 0, 1);
            // Masses and inertias are stored with their inverses, so the pairs must be changed
            // together. With a mass of 1 a momentum equals a velocity, which the step clamp test
            // relies on.
            b.mMass = b.mRotInertia = 1.0f;
            b.mInvMass = b.mInvRotInertia = 1.0f;
            b.mAxisSpring = 120.0f, b.mPlaneSpring = 60.0f;
            b.mAxisDamp = 3.0f, b.mPlaneDamp = 2.0f;
            b.mRotateSpring = 12.0f, b.mRotateDamp = 1.0f;
            b.mAxisMoveLimit = 0.3f, b.mPlaneMoveLimit = 0.4f;
            b.mCosHalfRotateLimit = std::cos(0.6f);
            b.mGravity = 1.0f, b.mDrag = 0.2f;
            b.mJiggleParentIndex = i == 0 ? -1 : 0;
            // -1 in both means no ellipsoid. The range includes its last index, so 0 and 0 below
            // select exactly one.
            b.mFirstEllipse = b.mLastEllipse = -1;
            bones.push_back(b);
        }
        if (withEllipseAndSpring) {
            MeshJiggleRestrictEllipse e{};
            e.mSkeletonIndex = kP;
            e.mOffset = Vec4(0, 1, 0, 1);
            e.mRotation = Quat();
            // A uniform scale of 1.05 with the translation (0, 1, 0) in row 3. The inverse is
            // taken only after both are written, because the two matrices must stay a pair.
            for (int r = 0; r < 3; ++r)
                e.mLocalTransform.m[r][r] = 1.05f;
            e.mLocalTransform.m[3][1] = 1.0f;
            VintraMath::Mat44InvertAffine(e.mInvLocalTransform, e.mLocalTransform);
            e.mRestrictToInside = 1;
            ellipses.push_back(e);
            bones[0].mFirstEllipse = bones[0].mLastEllipse = 0;

            // The spring runs from jiggle bone 0 to an animated bone: the target's jiggle index is
            // -1, so the skeleton index names it instead.
            MeshJiggleSpringConstraint s{};
            s.mOffsetSelf = Vec4(0, 0.5f, 0, 1);
            s.mOffsetTarget = Vec4(0, 1, 0, 1);
            s.mSelfJiggleIndex = 0;
            s.mTargetJiggleIndex = -1;
            s.mTargetSkeletonIndex = kOther;
            s.mSpringConstant = 20.0f, s.mDampConstant = 1.0f;
            s.mRestLength = 1.2f;
            springs.push_back(s);
        }
        // This comes after the last push_back, which may move the arrays and leave earlier
        // pointers dangling.
        Attach();
    }
    // Copies the records but not sim, whose pointers would still lead to the other rig's arrays.
    // Apart from the reset request, sim starts fresh, so a copy is a true twin only when taken
    // before the first update.
    SchedRig(const SchedRig& other) : bones(other.bones), ellipses(other.ellipses), springs(other.springs)
    {
        sim.mResetRequested = other.sim.mResetRequested;
        Attach();
    }
    // Points sim at this rig's own arrays. An empty array is handed over as null with a count of
    // 0, since data() of an empty vector need not be null.
    void Attach()
    {
        sim.mBoneRecords = bones.data();
        sim.mBoneCount = uint32_t(bones.size());
        sim.mEllipseRecords = ellipses.empty() ? nullptr : ellipses.data();
        sim.mEllipseCount = uint32_t(ellipses.size());
        sim.mSpringRecords = springs.empty() ? nullptr : springs.data();
        sim.mSpringCount = uint32_t(springs.size());
        sim.mHasDefinition = 1;
    }
};

// Root, P 1 up the root, J1 1 up P, J2 1 up J1, Other beside the root.
class JiggleSchedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The skeleton borrows its arrays, so they live as long as the fixture.
        static const int parents[5] = {-1, 0, 1, 2, 0};
        // Bones 1 to 3 each sit 1 above their parent; the root keeps the default transform.
        for (int i = 1; i < 4; ++i)
            mBind[i] = TQPair(Vec4(0, 1, 0, 0), Quat());
        mBind[kOther] = TQPair(Vec4(1, 0, 0, 0), Quat());
        mSkeleton = std::make_unique<Morvek::Animation::Skeleton>(parents, mCrcs, mBind, 5, nullptr, nullptr, nullptr,
                                                                  nullptr, 0, nullptr);
    }
    // Each call gives a separate pose buffer over the shared skeleton. It uses EXPECT because a
    // gtest ASSERT can't be used in a function that returns a value.
    std::unique_ptr<Morvek::Animation::Controller> NewPose()
    {
        auto c = std::make_unique<Morvek::Animation::Controller>();
        EXPECT_TRUE(c->Init(mSkeleton.get(), nullptr));
        return c;
    }
    // The animated model-space pose at time t: P sways about z, J1 and J2
    // follow rigidly, Other nods about x.
    static void Animate(Morvek::Animation::Controller& c, float t)
    {
        // An update writes the jiggled bones back into this same buffer, so all five entries are
        // set anew before each step; otherwise the last result would become the next target.
        // Parents come first, as each composition reads the finished parent.
        TQPair* m = c.GetModel();
        m[kRoot] = TQPair(Vec4(), Quat());
        const Quat sway = SchedTurn(0, 0, 1, 0.4f * std::sin(5.0f * t));
        m[kP] = TQPair(Vec4(0, 1, 0, 0), sway);
        VintraMath::ComposeRigidTransforms(m[kJ1], m[kP], TQPair(Vec4(0, 1, 0, 0), Quat()));
        VintraMath::ComposeRigidTransforms(m[kJ2], m[kJ1], TQPair(Vec4(0, 1, 0, 0), Quat()));
        m[kOther] = TQPair(Vec4(1, 0, 0, 0), SchedTurn(1, 0, 0, 0.3f * std::cos(3.0f * t)));
    }
    // The owner walks along x and turns slowly about y.
    static Mat44 Owner(float t, float phase)
    {
        // The phase keeps the rigs apart: rig 2 of the long test has phase 0.5 and starts at x =
        // 0.5, z = 0.15, already turned by 0.5 radians.
        return JiggleTest::Rigid(SchedTurn(0, 1, 0, 0.5f * t + phase), Vec4(1.4f * t + phase, 0, 0.3f * phase));
    }

    uint32_t mCrcs[5] = {21, 22, 23, 24, 25};
    TQPair mBind[5];
    // Declared after the arrays it borrows, so it is destroyed before them.
    std::unique_ptr<Morvek::Animation::Skeleton> mSkeleton;
};

// Runs one update of each rig as a task; all on two workers at once.
void RunAsTasks(std::vector<SchedRig*> rigs, std::vector<Morvek::Animation::Controller*> poses,
                const std::vector<Mat44>& worlds, float dt)
{
    // Room for 128 command words per rig. An update with ellipsoid and spring appends 3 + 4 + 3 *
    // 7 + 6 = 34 words before the run command.
    jov::TaskBuilder builder(128 * uint32_t(rigs.size()));
    jov::TaskList list(uint32_t(rigs.size()) + 1);
    for (size_t i = 0; i < rigs.size(); ++i) {
        // The order is fixed: begin, let the update append its program and buffers, add the run
        // command, then push the task. With a builder, UpdateOn only records addresses of the rig
        // and pose, so both must outlive the drain below. A failed ASSERT leaves just this helper,
        // which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
        builder.BeginTask();
        ASSERT_TRUE(rigs[i]->sim.UpdateOn(*poses[i], worlds[i], dt, &builder));
        ASSERT_TRUE(builder.AddRun());
        ASSERT_TRUE(builder.PushTask(list));
    }
    // The counter isn't reset here, so only its change across the drain is checked.
    const uint32_t faults = Task::FaultCount();
    TaskTest::DrainOnWorkers(list, 2);
    EXPECT_EQ(Task::FaultCount(), faults);  // every task fitted its local store
}

// Every float of the records within 1e-4 relative (absolute below 1), the
// rest bit for bit.
template <class T>
void ExpectSameRecord(const T& direct, const T& program, size_t floats, const char* what, size_t index)
{
    // The record must begin with the given number of floats and nothing else, since it is read as
    // a float array up to there. A value of 200 may differ by 0.02 and one of 0.01 by 0.0001; a
    // NaN on either side fails.
    const float* a = reinterpret_cast<const float*>(&direct);
    const float* b = reinterpret_cast<const float*>(&program);
    for (size_t k = 0; k < floats; ++k) {
        const float tolerance = 1e-4f * std::fmax(1.0f, std::fabs(a[k]));
        ASSERT_NEAR(a[k], b[k], tolerance) << what << " " << index << " float " << k;
    }
    // Both records started as copies, so a stray write to the remaining fields on one side shows
    // up here.
    EXPECT_EQ(std::memcmp(a + floats, b + floats, sizeof(T) - floats * sizeof(float)), 0) << what << " " << index;
}

// Each offset names the first field that is compared bit for bit, and the division by 4 turns
// bytes into floats. A field that the update changes must stay before that offset in the struct,
// or rounding differences would fail the test.
void ExpectSameRecords(const SchedRig& direct, const SchedRig& program)
{
    for (size_t i = 0; i < direct.bones.size(); ++i)
        ExpectSameRecord(direct.bones[i], program.bones[i], offsetof(MeshJiggleBone, mAxisSpring) / 4, "bone", i);
    for (size_t i = 0; i < direct.ellipses.size(); ++i)
        ExpectSameRecord(direct.ellipses[i], program.ellipses[i],
                         offsetof(MeshJiggleRestrictEllipse, mRestrictToInside) / 4, "ellipse", i);
    for (size_t i = 0; i < direct.springs.size(); ++i)
        ExpectSameRecord(direct.springs[i], program.springs[i],
                         offsetof(MeshJiggleSpringConstraint, mSelfBoneNameCrc) / 4, "spring", i);
}

TEST_F(JiggleSchedTest, FourRigsOnTwoWorkersMatchTheDirectUpdateOverAHundredFrames)
{
    // No step exceeds a thirtieth of a second. Above that the program clamps harder than the
    // direct update, and the two would rightly drift apart.
    const float steps[] = {1.0f / 30.0f, 1.0f / 60.0f, 0.02f};
    for (const float dt : steps) {
        SCOPED_TRACE(dt);
        constexpr int kRigs = 4;
        std::vector<std::unique_ptr<SchedRig>> direct, program;
        std::vector<std::unique_ptr<Morvek::Animation::Controller>> directPoses, programPoses;
        for (int r = 0; r < kRigs; ++r) {
            // Rigs 0 and 2 carry the ellipsoid and spring, 1 and 3 do not, so both command layouts
            // run side by side. The copy is taken before any update, so each pair starts from
            // equal records.
            direct.push_back(std::make_unique<SchedRig>(r % 2 == 0));
            program.push_back(std::make_unique<SchedRig>(*direct.back()));
            directPoses.push_back(NewPose());
            programPoses.push_back(NewPose());
        }
        // The largest sideways lag of the second bone over all rigs and frames. Without it, two
        // simulations that both did nothing would pass.
        float moved = 0.0f;
        for (int frame = 0; frame < 100; ++frame) {
            const float t = dt * float(frame);
            std::vector<SchedRig*> rigs;
            std::vector<Morvek::Animation::Controller*> poses;
            std::vector<Mat44> worlds;
            for (int r = 0; r < kRigs; ++r) {
                // Both poses of a pair must get the same time, and the offset of 0.1 per rig keeps
                // the rigs from moving in step.
                Animate(*directPoses[r], t + 0.1f * float(r));
                Animate(*programPoses[r], t + 0.1f * float(r));
                worlds.push_back(Owner(t, 0.25f * float(r)));
                direct[r]->sim.UpdateOn(*directPoses[r], worlds.back(), dt);
                rigs.push_back(program[r].get());
                poses.push_back(programPoses[r].get());
            }
            ASSERT_NO_FATAL_FAILURE(RunAsTasks(rigs, poses, worlds, dt));
            for (int r = 0; r < kRigs; ++r)
                moved = std::fmax(moved, std::fabs(direct[r]->bones[1].mPosition.x - direct[r]->bones[1].mTargetPosition.x));
        }
        EXPECT_GT(moved, 1e-3f);  // the bones lagged their targets: there was something to compare
        for (int r = 0; r < kRigs; ++r) {
            SCOPED_TRACE(r);
            // The direct update clears its own flag; here the cleared value must have come back
            // from the worker.
            EXPECT_EQ(program[r]->sim.mResetRequested, 0);
            ExpectSameRecords(*direct[r], *program[r]);
            // The written-back pose: the same translation, the rotation of
            // another conversion equal up to rounding.
            for (int bone : {kJ1, kJ2}) {
                const TQPair& a = directPoses[r]->GetModel()[bone];
                const TQPair& b = programPoses[r]->GetModel()[bone];
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(a.t[k], b.t[k], 1e-4f) << bone;
                // q and -q are the same rotation, so the dot product is compared by magnitude; 1
                // means equal rotations.
                const float dot = a.q.x * b.q.x + a.q.y * b.q.y + a.q.z * b.q.z + a.q.w * b.q.w;
                EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-5f) << bone;
            }
        }
    }
}

TEST_F(JiggleSchedTest, TheCommandsHandOverOnlyTheRecordArraysThatExist)
{
    // Slot numbers are fixed by kind: without ellipsoids and springs, slots 2 and 3 are left out
    // and the later ones are not renumbered.
    const struct {
        bool ellipseAndSpring;
        std::vector<uint32_t> slots;  // of the buffer triples before the scratch
    } cases[] = {
        {false, {0, 1, 4, 5, 6}},
        {true, {0, 1, 2, 3, 4, 5, 6}},
    };
    // Makes level 0 the first four bones and leaves level 1 with all five, so the commands can be
    // seen to use the current level's count.
    ASSERT_TRUE(mSkeleton->AddLevelOfDetail(4));
    Task::ContextPool pool;
    ASSERT_TRUE(pool.Create(1));
    Task::Context* task = pool.Acquire();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ellipseAndSpring);
        SchedRig rig(c.ellipseAndSpring);
        auto pose = NewPose();
        ASSERT_TRUE(mSkeleton->SetCurrentLevel(0));  // four bones
        jov::TaskBuilder builder(128);
        builder.BeginTask();
        const Mat44 world = Owner(1.0f, 0.0f);
        // No run command is added, so interpreting these words later fills in the parameters and
        // buffers, and the context can be examined.
        ASSERT_TRUE(rig.sim.UpdateOn(*pose, world, 0.02f, &builder));
        // The level goes back to five bones before anything is checked. The count of 4 found below
        // therefore comes from the commands, fixed when they were appended.
        ASSERT_TRUE(mSkeleton->SetCurrentLevel(1));

        const Task::Word* w = builder.Start();
        const uint32_t count = uint32_t(builder.Cursor() - w);
        // Three head words, four parameters, three words per slot and six scratch buffers: 28
        // words for the plain rig, 34 for the full one.
        ASSERT_EQ(count, 3 + 4 + 3 * c.slots.size() + 6);
        EXPECT_EQ(Task::OpOf(w[0]), uint32_t(Task::kOpProgram));
        EXPECT_EQ(w[0].operand, reinterpret_cast<uintptr_t>(&MeshJiggleSimSched::Main));
        EXPECT_EQ(Task::OpOf(w[1]), uint32_t(Task::kOpName));
        EXPECT_EQ(w[1].operand, NameCrc("MeshJiggleSimSched"));
        EXPECT_EQ(Task::OpOf(w[2]), uint32_t(Task::kOpNothing));
        const uintptr_t parameters[4] = {4, 2, rig.ellipses.size(), rig.springs.size()};
        for (uint32_t p = 0; p < 4; ++p) {
            EXPECT_EQ(Task::OpOf(w[3 + p]), uint32_t(Task::kOpParameter));
            EXPECT_EQ(Task::ArgOf(w[3 + p]), p);
            EXPECT_EQ(w[3 + p].operand, parameters[p]) << p;
        }
        // Both tables are indexed by slot, not by position in the command list. The entries of a
        // missing kind are never looked at, as its slot isn't in the case's list.
        const uintptr_t addresses[7] = {
            reinterpret_cast<uintptr_t>(pose->GetModel()),        reinterpret_cast<uintptr_t>(rig.bones.data()),
            reinterpret_cast<uintptr_t>(rig.ellipses.data()),     reinterpret_cast<uintptr_t>(rig.springs.data()),
            reinterpret_cast<uintptr_t>(&rig.sim.mOwnerWorld),    reinterpret_cast<uintptr_t>(&rig.sim.mFrameDt),
            reinterpret_cast<uintptr_t>(&rig.sim.mResetRequested)};
        // Slot 0 covers four transforms of 32 bytes, slot 4 a matrix of 16 floats, slot 5 four
        // floats, and slot 6 the single byte of the reset flag.
        const uintptr_t sizes[7] = {4 * 32,
                                    2 * sizeof(MeshJiggleBone),
                                    rig.ellipses.size() * sizeof(MeshJiggleRestrictEllipse),
                                    rig.springs.size() * sizeof(MeshJiggleSpringConstraint),
                                    64,
                                    16,
                                    1};
        // Skips the 3 head words and 4 parameters checked above.
        const Task::Word* b = w + 7;
        for (const uint32_t slot : c.slots) {
            SCOPED_TRACE(slot);
            EXPECT_EQ(Task::OpOf(b[0]), uint32_t(Task::kOpLocalBuffer));
            // The slot sits in the low 16 bits and 16 in the high ones; slot 5 gives 5 + 16 *
            // 65536 = 1048581.
            EXPECT_EQ(Task::ArgOf(b[0]), slot | (16u << 16));
            EXPECT_EQ(b[0].operand, sizes[slot]);
            EXPECT_EQ(Task::OpOf(b[1]), uint32_t(Task::kOpInput));
            EXPECT_EQ(Task::OpOf(b[2]), uint32_t(Task::kOpOutput));
            // Input and output name the same address, so whatever the program changes in a buffer
            // goes back where it came from.
            for (int k = 1; k < 3; ++k) {
                EXPECT_EQ(Task::ArgOf(b[k]), slot);
                EXPECT_EQ(b[k].operand, addresses[slot]);
            }
            b += 3;
        }
        // Scratch buffers have no input or output word, so each takes one word and b advances by 1
        // instead of 3. Together they need 6 * 16384 = 98304 bytes of local store.
        for (uint32_t slot = 7; slot <= 12; ++slot, ++b) {
            EXPECT_EQ(Task::OpOf(*b), uint32_t(Task::kOpLocalBuffer));
            EXPECT_EQ(Task::ArgOf(*b), slot | (16u << 16));
            EXPECT_EQ(b->operand, 16384u);
        }
        EXPECT_EQ(rig.sim.mOwnerWorld.m[3][0], world.m[3][0]);  // refreshed before the commands
        EXPECT_EQ(rig.sim.mFrameDt.w, 0.02f);

        // What a worker makes of them: the records in place, no arrays for
        // the missing kinds, six distinct scratch buffers of the local store.
        Task::Interpret(task, w, count);
        // MakeContext reads what Interpret left in the task, so it can only follow it.
        const MeshJiggleSimTaskContext context = MeshJiggleSimSched::MakeContext(task->parameters, *task);
        EXPECT_EQ(context.skeletonBoneCount, 4u);
        EXPECT_EQ(context.boneCount, 2u);
        EXPECT_EQ(context.pose, pose->GetModel());
        EXPECT_EQ(context.bones, rig.bones.data());
        EXPECT_EQ(context.ellipses, c.ellipseAndSpring ? rig.ellipses.data() : nullptr);
        EXPECT_EQ(context.springs, c.ellipseAndSpring ? rig.springs.data() : nullptr);
        EXPECT_EQ(context.resetFlag, &rig.sim.mResetRequested);
        EXPECT_EQ(context.ownerWorld.m[3][0], world.m[3][0]);
        EXPECT_EQ(context.frameTime.x, 0.02f);
        // Each buffer must start at least 16384 bytes after the one before and end within the
        // local store, which together rules out any overlap.
        for (int k = 0; k < 6; ++k) {
            const auto* s = reinterpret_cast<const unsigned char*>(context.scratch[k]);
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(s) % 16, 0u);
            EXPECT_GE(s, task->localStore);
            EXPECT_LE(s + 16384, task->localStore + Task::kLocalStoreSize);
            if (k > 0) {
                EXPECT_GE(s, reinterpret_cast<const unsigned char*>(context.scratch[k - 1]) + 16384);
            }
        }
        // The pool holds a single context, which both cases share, so the buffers of one case are
        // dropped before the next is interpreted.
        Task::ResetContext(task);
    }
    pool.Release(task);
    pool.Destroy();
}

TEST_F(JiggleSchedTest, TheProgramClampsItsStepToAThirtiethOfASecond)
{
    // The direct update clamps at 0.04 and the program at a thirtieth, so for 0.05 the same move
    // of 0.2 gives speeds of 5 and 6. At 0.02 both give 10, and at 0.00001 neither takes a step.
    const struct {
        float dt;
        float directStep, programStep;  // 0: no step
    } cases[] = {
        {0.05f, 0.04f, 0.033333335f},
        {0.02f, 0.02f, 0.02f},
        {0.00001f, 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dt);
        SchedRig direct(true);
        // Copied before the first update, while the direct rig still holds its starting records.
        SchedRig program(direct);
        auto directPose = NewPose(), programPose = NewPose();
        Animate(*directPose, 0.0f);
        Animate(*programPose, 0.0f);
        direct.sim.UpdateOn(*directPose, Mat44(), 0.02f);  // both reset onto the pose
        ASSERT_NO_FATAL_FAILURE(RunAsTasks({&program}, {programPose.get()}, {Mat44()}, 0.02f));
        // One value serves both paths, because the next line demands that the reset gave exactly
        // the same position.
        const float before = direct.bones[0].mPosition.x;
        ASSERT_EQ(program.bones[0].mPosition.x, before);
        // The owner moves by 0.2 along x: every target moves with it.
        const Mat44 moved = JiggleTest::Rigid(Quat(), Vec4(0.2f, 0, 0));
        // The first update wrote its bones into these buffers. Setting the pose again at the same
        // time 0 leaves the owner's move as the only change.
        Animate(*directPose, 0.0f);
        Animate(*programPose, 0.0f);
        direct.sim.UpdateOn(*directPose, moved, c.dt);
        ASSERT_NO_FATAL_FAILURE(RunAsTasks({&program}, {programPose.get()}, {moved}, c.dt));
        const struct {
            const SchedRig& rig;
            float step;
        } paths[] = {{direct, c.directStep}, {program, c.programStep}};
        for (const auto& p : paths) {
            SCOPED_TRACE(&p.rig == &direct ? "direct" : "program");
            if (p.step > 0.0f) {
                // The bone's mass is 1, so its target momentum is the plain velocity 0.2 / step.
                EXPECT_NEAR(p.rig.bones[0].mTargetMomentum.x, 0.2f / p.step, 1e-3f);
                EXPECT_NEAR(p.rig.ellipses[0].mWorldVelocity.x, 0.2f / p.step, 1e-3f);
                EXPECT_NEAR(p.rig.springs[0].mTargetBoneVelocity.x, 0.2f / p.step, 1e-3f);
            } else {
                EXPECT_EQ(p.rig.bones[0].mTargetMomentum.x, 0.0f);
                EXPECT_EQ(p.rig.bones[0].mPosition.x, before);  // the state stays
            }
        }
        // The frame time the component keeps is the engine's, unclamped.
        EXPECT_EQ(program.sim.mFrameDt.x, c.dt);
        // Skipped or not, both write the bones back: in model space the
        // owner's move shows on them.
        EXPECT_NEAR(programPose->GetModel()[kJ1].t.x, program.bones[0].mPosition.x - 0.2f, 1e-5f);
        EXPECT_NEAR(directPose->GetModel()[kJ1].t.x, direct.bones[0].mPosition.x - 0.2f, 1e-5f);
    }
}

TEST_F(JiggleSchedTest, TheProgramWritesUnitRotationsOnlyWithinItsBoneCount)
{
    // Level 0 ends after J1, so the chain is cut in the middle: J1 is written back there and J2 is
    // not.
    ASSERT_TRUE(mSkeleton->AddLevelOfDetail(3));
    SchedRig rig(false);
    // With a reset pending, the update would put the bones onto the pose and lose the positions
    // set here.
    rig.sim.mResetRequested = 0;
    rig.bones[0].mPosition = rig.bones[0].mTargetPosition = Vec4(1, 2, 3, 1);
    rig.bones[1].mPosition = rig.bones[1].mTargetPosition = Vec4(4, 5, 6, 1);
    auto pose = NewPose();
    for (int level : {0, 1}) {  // three bones, then all five
        SCOPED_TRACE(level);
        ASSERT_TRUE(mSkeleton->SetCurrentLevel(level));
        // A turn of 0.5 about z; the second time of length 2, a state no
        // step leaves, which is not written: the bone keeps the animation's.
        const float length = level == 0 ? 1.0f : 2.0f;
        // sin and cos of 0.25 make a turn of 0.5; scaling both by 2 leaves the direction but gives
        // a quaternion of length 2.
        rig.bones[0].mOrientation = Quat(0, 0, length * std::sin(0.25f), length * std::cos(0.25f));
        // Each bone's x is its own index and its w is 0, so an entry that was not written can be
        // told by its value.
        for (int i = 0; i < 5; ++i)
            pose->GetModel()[i] = TQPair(Vec4(float(i), 0, 0, 0), Quat());
        // A frame time of 0: no step, the write-back alone.
        ASSERT_NO_FATAL_FAILURE(RunAsTasks({&rig}, {pose.get()}, {JiggleTest::Rigid(Quat(), Vec4(10, 0, 0))}, 0.0f));
        const TQPair* model = pose->GetModel();
        const Quat& q = model[kJ1].q;
        EXPECT_NEAR(std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w), 1.0f, 1e-5f);
        if (level == 0) {
            // The owner stands at x = 10, so the world position (1, 2, 3) becomes (-9, 2, 3) in
            // model space. The w of 1 comes from the record, since the fill had 0.
            EXPECT_NEAR(model[kJ1].t.x, -9.0f, 1e-5f);
            EXPECT_NEAR(model[kJ1].t.y, 2.0f, 1e-5f);
            EXPECT_NEAR(model[kJ1].t.z, 3.0f, 1e-5f);
            EXPECT_EQ(model[kJ1].t.w, 1.0f);
            EXPECT_NEAR(std::fabs(q.z), std::sin(0.25f), 1e-4f);
        } else {
            // The whole entry is skipped, translation included: x is still the index 2 and not -9.
            EXPECT_EQ(model[kJ1].t.x, 2.0f) << "the rotation of length 2 is left to the animation";
            EXPECT_EQ(q.w, 1.0f);
        }
        // J2 (index 3) lies beyond the three bones of level 0.
        EXPECT_EQ(model[kJ2].t.x, level == 1 ? -6.0f : 3.0f);
        // Neither this bone nor P has a jiggle record, so both keep the animation's values at
        // either level.
        EXPECT_EQ(model[kOther].t.x, 4.0f);
        EXPECT_EQ(model[kP].t.x, 1.0f);
    }
}

} // namespace

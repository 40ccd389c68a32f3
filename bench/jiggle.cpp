// Jiggle bones: one frame of 64 components of six jiggle bones each (two
// chains of three, an ellipsoid on each chain's first bone, a spring from
// one tip to the body) on walking, swaying owners.
//
// BM_JiggleFrames times, in one run, the ordinary frame (64 direct updates)
// and the frame after a prime (64 primes, each followed by six updates);
// the "ordinary_ms", "primed_ms" and "primed_per_ordinary" counters are the
// two means and their ratio. BM_JiggleTaskFrame runs the same frame as 64
// task programs on four workers, building the commands included; the
// animation's re-posing of the skeletons is left out of every figure.

#include "simulation/jiggle/MeshJiggleSched.h"
#include "simulation/jiggle/MeshJiggleSim.h"

#include "animation/core/Controller.h"
#include "animation/core/Skeleton.h"
#include "bench/BenchWorkers.h"

#include "JovTech/Core/LibJOV/JovTask.h"
#include "JovTech/Core/LibJOV/TaskBuilder.h"
#include "JovTech/Core/LibJOV/TaskList.h"
#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Quat.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace {

using Morvek::MeshJiggleBone;
using Morvek::MeshJiggleRestrictEllipse;
using Morvek::MeshJiggleSim;
using Morvek::MeshJiggleSpringConstraint;
using VintraMath::Mat44;
using VintraMath::Quat;
using VintraMath::TQPair;
using VintraMath::Vec4;

constexpr int kComponents = 64;
constexpr float kFrame = 1.0f / 30.0f;
// Root 0, body 1, head 2; chain A (3, 4, 5) on the body, chain B (6, 7, 8)
// on the head.
constexpr int kBenchBones = 9;

// Quaternion for a turn of angle radians about (ax, ay, az), which must have unit length or the
// result is not a unit quaternion. About z by 0.25 it gives z = sin(0.125), about 0.125, and w =
// cos(0.125), about 0.992.
Quat BenchTurn(float ax, float ay, float az, float angle)
{
    const float s = std::sin(angle * 0.5f);
    return Quat(ax * s, ay * s, az * s, std::cos(angle * 0.5f));
}

// One jiggling owner. The sim holds raw pointers into the three vectors, so these must not grow
// once the pointers have been taken.
struct BenchComponent {
    std::vector<MeshJiggleBone> bones;
    std::vector<MeshJiggleRestrictEllipse> ellipses;
    std::vector<MeshJiggleSpringConstraint> springs;
    MeshJiggleSim sim;
    Morvek::Animation::Controller pose;
    float phase = 0.0f;
};

class JiggleScene {
public:
    JiggleScene()
    {
        // Every parent stands before its children, which Animate relies on when it composes the
        // model pose in one forward pass.
        static const int parents[kBenchBones] = {-1, 0, 1, 1, 3, 4, 2, 6, 7};
        uint32_t crcs[kBenchBones];
        TQPair bind[kBenchBones];
        for (int i = 0; i < kBenchBones; ++i) {
            // The ids only have to differ from one another; they run from 100 to 108.
            crcs[i] = 100u + uint32_t(i);
            bind[i] = TQPair(Vec4(0, i == 0 ? 0.0f : 0.3f, 0, 0), Quat());
        }
        mSkeleton = std::make_unique<Morvek::Animation::Skeleton>(parents, crcs, bind, kBenchBones, nullptr, nullptr,
                                                                  nullptr, nullptr, 0, nullptr);
        for (int c = 0; c < kComponents; ++c) {
            auto comp = std::make_unique<BenchComponent>();
            comp->pose.Init(mSkeleton.get(), nullptr);
            comp->phase = 0.37f * float(c);
            for (int i = 0; i < 6; ++i) {
                MeshJiggleBone b{};
                const bool chainHead = i % 3 == 0;
                // Bones 0 and 3 start a chain: they hang from the body or the head and have no
                // jiggle parent. The others follow the bone before them, so i = 4 is skeleton bone
                // 7 with skeleton parent 6 and jiggle parent 3.
                b.mSkeletonIndex = 3 + i;
                b.mSkeletonParentIndex = chainHead ? (i == 0 ? 1 : 2) : 2 + i;
                b.mJiggleParentIndex = chainHead ? -1 : i - 1;
                b.mRestOffset = Vec4(0, 0.3f, 0, 1);
                b.mMass = 0.2f, b.mRotInertia = 0.05f;
                // The inverses are stored beside the values and must be changed with them: here 1
                // / 0.2 = 5 and 1 / 0.05 = 20.
                b.mInvMass = 1.0f / b.mMass, b.mInvRotInertia = 1.0f / b.mRotInertia;
                b.mAxisSpring = 40.0f, b.mPlaneSpring = 20.0f;
                b.mAxisDamp = 0.8f, b.mPlaneDamp = 0.6f;
                b.mRotateSpring = 1.5f, b.mRotateDamp = 0.1f;
                b.mAxisMoveLimit = 0.1f, b.mPlaneMoveLimit = 0.15f;
                // Stored as the cosine of half the angle, so 0.5 here stands for a limit of one
                // radian.
                b.mCosHalfRotateLimit = std::cos(0.5f);
                b.mGravity = 1.0f, b.mDrag = 0.1f;
                // First and last are the same index, a range of one ellipse: 0 for bone 0 and 1
                // for bone 3. The other bones get -1, for none.
                b.mFirstEllipse = b.mLastEllipse = chainHead ? i / 3 : -1;
                comp->bones.push_back(b);
            }
            for (int e = 0; e < 2; ++e) {
                MeshJiggleRestrictEllipse r{};
                // Each ellipse sits on the bone its chain hangs from, the body for chain A and the
                // head for chain B.
                r.mSkeletonIndex = e == 0 ? 1 : 2;
                r.mOffset = Vec4(0, 0.3f, 0, 1);
                r.mRotation = Quat();
                // The radii go on the diagonal and the centre, 0.3 up like mOffset, into row 3.
                // The inverse is computed from this matrix, so both have to be written before it.
                r.mLocalTransform.m[0][0] = 0.2f, r.mLocalTransform.m[1][1] = 0.25f, r.mLocalTransform.m[2][2] = 0.2f;
                r.mLocalTransform.m[3][1] = 0.3f;
                VintraMath::Mat44InvertAffine(r.mInvLocalTransform, r.mLocalTransform);
                r.mRestrictToInside = 1;
                comp->ellipses.push_back(r);
            }
            MeshJiggleSpringConstraint s{};
            s.mOffsetSelf = Vec4(0, 0.1f, 0, 1);
            s.mOffsetTarget = Vec4(0.1f, 0, 0, 1);
            // Jiggle bone 2 is the tip of chain A, skeleton bone 5. The target's jiggle index is
            // -1 because the other end is an ordinary skeleton bone, the body.
            s.mSelfJiggleIndex = 2;
            s.mTargetJiggleIndex = -1;
            s.mTargetSkeletonIndex = 1;
            s.mSpringConstant = 10.0f, s.mDampConstant = 0.3f, s.mRestLength = 0.6f;
            comp->springs.push_back(s);

            MeshJiggleSim& sim = comp->sim;
            // The pointers are taken only now, after the last push_back, since a growing vector
            // would move its records. The counts are written by hand and must match what the loops
            // above added.
            sim.mBoneRecords = comp->bones.data();
            sim.mBoneCount = 6;
            sim.mEllipseRecords = comp->ellipses.data();
            sim.mEllipseCount = 2;
            sim.mSpringRecords = comp->springs.data();
            sim.mSpringCount = 1;
            sim.mHasDefinition = 1;
            // Only the owning pointer moves, so the component and the records its sim points to
            // stay at their addresses.
            mComponents.push_back(std::move(comp));
        }
        // The first update needs a model pose and a time to place the owner by, so the scene is
        // animated once beforehand. Doing the resetting update here keeps it out of the timings.
        Animate();
        for (auto& c : mComponents)
            c->sim.UpdateOn(c->pose, World(*c), kFrame);  // the first update resets
    }

    // What the animation does before the jiggle stage: a fresh model-space
    // pose, the body swaying and the head nodding, and the owner walks on.
    void Animate()
    {
        // Time advances once per call and World reads the same clock, so pose and owner transform
        // belong to one frame until the next call.
        mTime += kFrame;
        for (auto& c : mComponents) {
            const float t = mTime + c->phase;
            TQPair local[kBenchBones];
            for (int i = 0; i < kBenchBones; ++i)
                local[i] = TQPair(Vec4(0, i == 0 ? 0.0f : 0.3f, 0, 0), Quat());
            // The body sways by up to 0.25 radians about z and the head nods by up to 0.3 about x,
            // at different rates. The phase of 0.37 per component keeps the owners out of step.
            local[1].q = BenchTurn(0, 0, 1, 0.25f * std::sin(6.0f * t));
            local[2].q = BenchTurn(1, 0, 0, 0.3f * std::sin(4.0f * t));
            const int* parents = mSkeleton->GetParents();
            TQPair* model = c->pose.GetModel();
            for (int i = 0; i < kBenchBones; ++i) {
                if (parents[i] < 0)
                    model[i] = local[i];
                else
                    VintraMath::ComposeRigidTransforms(model[i], model[parents[i]], local[i]);
            }
        }
    }

    // Owner transform at the current time: turning about y at 0.3 radians a second and moving
    // along x at 1.4 units a second, with the translation in row 3. The phase doubles as the z
    // position, so component 10 walks at z = 3.7.
    Mat44 World(const BenchComponent& c) const
    {
        const float t = mTime + c.phase;
        Mat44 m;
        VintraMath::QuatToMat44(m, BenchTurn(0, 1, 0, 0.3f * t));
        m.m[3][0] = 1.4f * t;
        m.m[3][2] = c.phase;
        m.m[3][3] = 1.0f;
        return m;
    }

    void OrdinaryFrame()
    {
        for (auto& c : mComponents)
            c->sim.UpdateOn(c->pose, World(*c), kFrame);
    }

    // The transform is computed once and shared by the prime and its six updates, so the owner
    // stands still through all seven calls.
    void PrimedFrame()
    {
        for (auto& c : mComponents) {
            const Mat44 world = World(*c);
            c->sim.PrimeOn(c->pose, world);
            for (int i = 0; i < 6; ++i)
                c->sim.UpdateOn(c->pose, world, kFrame);
        }
    }

    // Records one task per component instead of updating directly: UpdateOn is handed the builder.
    // Rewind starts the command buffer over, so the tasks of the frame before must have finished
    // by then.
    void BuildTasks(jov::TaskBuilder& builder, jov::TaskList& list)
    {
        builder.Rewind();
        for (auto& c : mComponents) {
            builder.BeginTask();
            c->sim.UpdateOn(c->pose, World(*c), kFrame, &builder);
            builder.AddRun();
            builder.PushTask(list);
        }
    }

    // Sums the height of the tip of chain B over the components. The benchmarks pass it to
    // DoNotOptimize, so that the simulated state counts as used.
    float Checksum() const
    {
        float sum = 0.0f;
        for (const auto& c : mComponents)
            sum += c->bones[5].mPosition.y;
        return sum;
    }

private:
    // Declared before the components so that it is destroyed after them; their poses were
    // initialised with a pointer to it.
    std::unique_ptr<Morvek::Animation::Skeleton> mSkeleton;
    std::vector<std::unique_ptr<BenchComponent>> mComponents;
    float mTime = 0.0f;
};

double Seconds(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

void BM_JiggleFrames(benchmark::State& state)
{
    JiggleScene scene;
    double ordinary = 0.0, primed = 0.0;
    for (auto _ : state) {
        // Each half gets a freshly animated pose, made before its clock starts, so neither frame
        // repeats the other's input and the posing stays out of both figures.
        scene.Animate();
        auto start = std::chrono::steady_clock::now();
        scene.OrdinaryFrame();
        const double a = Seconds(start);
        scene.Animate();
        start = std::chrono::steady_clock::now();
        scene.PrimedFrame();
        const double b = Seconds(start);
        ordinary += a;
        primed += b;
        // The reported time is that of both halves together; the counters below split it. With 10
        // iterations and 0.002 s of ordinary frames in all, ordinary_ms is 0.2.
        state.SetIterationTime(a + b);
    }
    benchmark::DoNotOptimize(scene.Checksum());
    const double n = double(state.iterations());
    state.counters["ordinary_ms"] = ordinary / n * 1e3;
    state.counters["primed_ms"] = primed / n * 1e3;
    state.counters["primed_per_ordinary"] = ordinary > 0.0 ? primed / ordinary : 0.0;
}
BENCHMARK(BM_JiggleFrames)->Unit(benchmark::kMicrosecond)->UseManualTime();

void BM_JiggleTaskFrame(benchmark::State& state)
{
    JiggleScene scene;
    // The list has room for the 64 tasks of a frame and one more. The builder is sized for all
    // components together, 128 × 64 = 8192, because it is rewound once per frame and not between
    // tasks.
    jov::TaskList list(kComponents + 1);
    jov::TaskBuilder builder(128 * kComponents);
    // Declared after the list it works on, so the workers are destroyed first.
    bench_support::BenchWorkers workers(list, int(state.range(0)));
    for (auto _ : state) {
        scene.Animate();
        // The clock starts after the animation and runs through both building and running the
        // tasks.
        const auto start = std::chrono::steady_clock::now();
        scene.BuildTasks(builder, list);
        workers.RunFrame();
        state.SetIterationTime(Seconds(start));
    }
    benchmark::DoNotOptimize(scene.Checksum());
    state.counters["workers"] = double(state.range(0));
}
BENCHMARK(BM_JiggleTaskFrame)->Arg(4)->Unit(benchmark::kMicrosecond)->UseManualTime();

} // namespace

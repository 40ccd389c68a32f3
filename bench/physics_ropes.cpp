// Ropes of ten links, each a ball-and-socket chain from a fixed anchor,
// released level and stepped while they swing. step_time (time per step of
// the whole world, set-up not counted) is the figure to read.
#include "hkpConstraintInstance.h"
#include "hkpConvexShapes.h"
#include "hkpShapeUtilities.h"
#include "hkpWorld.h"
#include "sdk/havok/tests/KitTestWorld.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

constexpr int kLinks = 10;
constexpr float kStep = 1.0f / 60.0f;

hkpRigidBody* addLink(hkpWorld* world, hkpMotion::MotionType type, const hkVector4& position, float halfExtent, float mass)
{
    return addBody(world, makeCube(halfExtent), type, position, mass);
}

void addRope(hkpWorld* world, const hkVector4& anchorAt)
{
    auto* data = new hkpBallSocketChainData;
    auto* rope = new hkpConstraintChainInstance(data);
    data->removeReference();
    rope->addEntity(addLink(world, hkpMotion::MOTION_FIXED, anchorAt, 0.05f, 0.0f));
    for (int i = 1; i <= kLinks; ++i) {
        hkVector4 at = anchorAt;
        at(0) += 0.5f * static_cast<float>(i) - 0.25f;
        rope->addEntity(addLink(world, hkpMotion::MOTION_DYNAMIC, at, 0.1f, 0.2f));
        data->addConstraintInfoInBodySpace(hkVector4(i == 1 ? 0.0f : 0.25f, 0, 0), hkVector4(-0.25f, 0, 0));
    }
    world->addConstraint(rope);
    rope->removeReference();
}

void BM_TenLinkRopesSwinging(benchmark::State& state)
{
    const int ropes = static_cast<int>(state.range(0));
    const int steps = static_cast<int>(state.range(1));
    for (auto _ : state) {
        state.PauseTiming();
        hkpWorldCinfo info;
        info.setupSolverInfo(hkpWorldCinfo::SOLVER_TYPE_8ITERS_HARD);
        info.setBroadPhaseWorldSize(10000.0f);
        auto* world = new hkpWorld(info);
        // ropes a metre apart, swinging in parallel planes
        for (int r = 0; r < ropes; ++r)
            addRope(world, hkVector4(0, 10, static_cast<float>(r)));
        state.ResumeTiming();
        for (int i = 0; i < steps; ++i)
            world->stepDeltaTime(kStep);
        state.PauseTiming();
        world->removeReference();
        state.ResumeTiming();
    }
    state.counters["step_time"] = benchmark::Counter(static_cast<double>(state.iterations() * steps),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TenLinkRopesSwinging)->Args({50, 120})->Unit(benchmark::kMillisecond);

} // namespace

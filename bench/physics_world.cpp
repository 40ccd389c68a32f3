// 1,000 boxes dropped in a 10 by 10 by 10 block onto a fixed floor, with a
// contact listener on the world, stepped at 60 Hz from the drop until they
// settle (each run starts a fresh world; set-up is not timed). Read
// ms_per_step as the time of one engine world step and deliver_share as the
// part of it spent delivering the step's contacts to the listener; the run
// with argument 0 leaves the contacts unsorted, so the two runs' difference
// in ms_per_step is the time spent sorting them.
#include "physics/CollisionListeners.h"
#include "physics/MorvekPhysicsManager_Havok.h"
#include "physics/MorvekPhysicsWorld_Havok.h"

#include "hkpConvexShapes.h"
#include "hkpRigidBody.h"
#include "hkpShapeUtilities.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr float kStep = 1.0f / 60.0f;
constexpr int kSteps = 120;

// Notes when the step's first and last contact arrive.
struct TimingListener : MorvekCollisionListener {
    Clock::time_point first, last;
    long contacts = 0;
    bool any = false;
    void ContactCallback(const MorvekPhysics::CollisionData&) override
    {
        const Clock::time_point now = Clock::now();
        if (!any)
            first = now;
        last = now;
        any = true;
        ++contacts;
    }
};

MorvekPhysicsEntity_Havok* Box(hkpMotion::MotionType type, float x, float y, float z, float halfExtent)
{
    auto* shape = new hkpBoxShape(hkVector4(halfExtent, halfExtent, halfExtent), 0.0f);
    hkpRigidBodyCinfo info;
    info.m_shape = shape;
    info.m_position = hkVector4(x, y, z);
    info.m_motionType = type;
    if (type == hkpMotion::MOTION_DYNAMIC)
        hkpInertiaTensorComputer::setShapeVolumeMassProperties(shape, 1.0f, info);
    auto* body = new hkpRigidBody(info);
    shape->removeReference();
    return new MorvekPhysicsEntity_Havok(nullptr, body);
}

void BM_WorldStepSettlingBoxes(benchmark::State& state)
{
    std::vector<unsigned char> stack(1 << 20);
    double stepSeconds = 0.0, deliverSeconds = 0.0;
    long contacts = 0, steps = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto manager = std::make_unique<MorvekPhysicsManager_Havok>();
        manager->Init(stack.data(), stack.size(), false, nullptr, nullptr);
        auto* world = new MorvekPhysicsWorld_Havok;
        world->InitDefault();
        manager->SetSortCollisionEvents(state.range(0) != 0);
        auto* listener = new TimingListener;
        world->AddCollisionListener(listener);
        world->AddEntity(Box(hkpMotion::MOTION_FIXED, 0.0f, -50.0f, 0.0f, 50.0f));
        for (int i = 0; i < 1000; ++i) {
            MorvekPhysicsEntity_Havok* box = Box(hkpMotion::MOTION_DYNAMIC, float(i % 10) * 1.1f - 5.0f,
                                                 0.6f + float(i / 100) * 1.1f, float((i / 10) % 10) * 1.1f - 5.0f, 0.5f);
            world->AddEntity(box);
            box->GetRigidBody()->activate();
        }
        state.ResumeTiming();
        for (int s = 0; s < kSteps; ++s) {
            listener->any = false;
            const Clock::time_point start = Clock::now();
            world->Step(kStep, true);
            stepSeconds += std::chrono::duration<double>(Clock::now() - start).count();
            if (listener->any)
                deliverSeconds += std::chrono::duration<double>(listener->last - listener->first).count();
            ++steps;
        }
        state.PauseTiming();
        contacts += listener->contacts;
        manager.reset();  // destroys the world, the listener and the bodies
        state.ResumeTiming();
    }
    state.counters["ms_per_step"] = steps ? 1000.0 * stepSeconds / double(steps) : 0.0;
    state.counters["deliver_share"] = stepSeconds > 0.0 ? deliverSeconds / stepSeconds : 0.0;
    state.counters["contacts_per_step"] = steps ? double(contacts) / double(steps) : 0.0;
}
// Argument 1 sorts each step's contacts before delivering them, 0 does not:
// the difference between the two is the sorting's share of a step.
BENCHMARK(BM_WorldStepSettlingBoxes)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

// The collision system's once-a-frame pass over its deferred query table, in
// a world of 400 fixed boxes scattered over a 100 by 100 field. Each frame
// queues a full table of rays (argument 0: 200 single rays; argument 1: 20
// chains of ten neighbouring rays each), processes them and fetches every
// answer. Read us_per_pass as the time of one processing pass; queueing and
// fetching are not timed.
#include "physics/CollisionListeners.h"
#include "physics/CollisionSystem.h"
#include "physics/MorvekPhysicsManager_Havok.h"
#include "physics/MorvekPhysicsWorld_Havok.h"

#include "hkpConvexShapes.h"
#include "hkpRigidBody.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Builds one world of fixed boxes and one full set of ray inputs, then repeats queue, process and
// fetch on them, with the clock read by hand around the processing alone. The same inputs and
// handles serve every iteration, so each pass gets the same work. The collision system is reached
// through static calls and is pointed at this world for the run, so it has to be emptied and
// detached before the manager takes the world down.
MorvekPhysicsEntity_Havok* FixedBox(float x, float z)
{
    auto* shape = new hkpBoxShape(hkVector4(0.5f, 2.0f, 0.5f), 0.0f);
    hkpRigidBodyCinfo info;
    info.m_shape = shape;
    info.m_position = hkVector4(x, 0.0f, z);
    info.m_motionType = hkpMotion::MOTION_FIXED;
    auto* body = new hkpRigidBody(info);
    shape->removeReference();
    auto* entity = new MorvekPhysicsEntity_Havok(nullptr, body);
    entity->SetTypeFlags(MorvekCollisionFlags::kStatic);
    return entity;
}

// Both ends lie at y = 0, the height of the box centres, so a ray can miss a box only sideways,
// never over or under it.
MorvekPhysics::CastInput Ray(float x0, float z0, float x1, float z1)
{
    MorvekPhysics::CastInput input;
    const float from[4] = {x0, 0.0f, z0, 1.0f};
    const float to[4] = {x1, 0.0f, z1, 1.0f};
    input.SetFromTo(from, to, "bench");
    input.collisionWord = MorvekCollisionFlags::kAllPhysical & ~CollisionSystem::kDestructibleCategories;
    return input;
}

void BM_DeferredQueryPass(benchmark::State& state)
{
    // The manager is handed this memory by pointer, so the vector is declared first and outlives
    // it.
    std::vector<unsigned char> stack(1 << 20);
    auto manager = std::make_unique<MorvekPhysicsManager_Havok>();
    manager->Init(stack.data(), stack.size(), false, nullptr, nullptr);
    auto* world = new MorvekPhysicsWorld_Havok;
    world->InitDefault();
    auto* filter = new RenCollisionFilter;
    filter->Initialize();
    world->AddCollisionFilter(filter);
    // The fixed seed repeats the layout from run to run. The boxes draw before the rays, so both
    // arguments get the same boxes.
    std::mt19937 random(79);
    std::uniform_real_distribution<float> place(-50.0f, 50.0f);
    for (int i = 0; i < 400; ++i)
        world->AddEntity(FixedBox(place(random), place(random)));
    CollisionSystem::SetWorld(world);
    CollisionSystem::ResetDeferredQueries();

    const bool chains = state.range(0) != 0;
    std::vector<MorvekPhysics::CastInput> inputs;
    for (int i = 0; i < CollisionSystem::kMaxDeferredQueries; ++i) {
        // Chains probe around one point; single rays anywhere.
        const float cx = chains ? -45.0f + 4.5f * float(i / 10) : place(random);
        const float cz = chains ? 0.0f : place(random);
        // Ten rays 8 units long fan out about 36 degrees apart. As a chain, i = 37 is ray 7 of
        // chain 3: centre x = -45 + 4.5 * 3 = -31.5, angle 4.396 rad.
        const float angle = 0.628f * float(i % 10);
        inputs.push_back(Ray(cx, cz, cx + 8.0f * std::cos(angle), cz + 8.0f * std::sin(angle)));
    }
    // Sized once before the loop, so the addresses handed to the chains stay valid and the handles
    // need no allocation per frame.
    std::vector<CollisionSystem::QueryHandle> handles(inputs.size());
    double seconds = 0.0;
    long passes = 0;
    for (auto _ : state) {
        if (chains) {
            // Reads inputs c to c + 9, so the table size must be a multiple of ten; 200 gives 20
            // full chains.
            for (size_t c = 0; c < inputs.size(); c += 10) {
                const MorvekPhysics::CastInput* chainInputs[10];
                CollisionSystem::QueryHandle* chainHandles[10];
                for (int k = 0; k < 10; ++k) {
                    chainInputs[k] = &inputs[c + k];
                    chainHandles[k] = &handles[c + k];
                }
                CollisionSystem::QueueRayCastChain(chainInputs, chainHandles, 10, "bench");
            }
        } else {
            for (size_t i = 0; i < inputs.size(); ++i)
                handles[i] = CollisionSystem::QueueRayCast(inputs[i], "bench");
        }
        const Clock::time_point start = Clock::now();
        CollisionSystem::ProcessDeferredQueries();
        const std::chrono::duration<double> took = Clock::now() - start;
        // Manual timing needs this in every iteration; the separate sum in seconds feeds the
        // us_per_pass counter.
        state.SetIterationTime(took.count());
        seconds += took.count();
        ++passes;
        CollisionSystem::DeferredResult result;
        for (const CollisionSystem::QueryHandle& handle : handles)
            benchmark::DoNotOptimize(CollisionSystem::FetchQueryResult(&handle, 0, &result));
    }
    state.counters["us_per_pass"] = passes ? seconds * 1e6 / double(passes) : 0.0;
    CollisionSystem::ResetDeferredQueries();
    // Detached while the world still exists, since the manager's reset below destroys it.
    CollisionSystem::SetWorld(nullptr);
    manager.reset();  // destroys the world, its filter and the boxes
}

} // namespace

BENCHMARK(BM_DeferredQueryPass)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

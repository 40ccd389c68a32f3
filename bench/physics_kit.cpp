// Boxes dropped in layers onto a plane and stepped while they settle: the
// physics kit's world (its filter, speed limits, activation and contact
// reporting on top) against a bare Bullet world of the same scene and solver.
// step_time (time per step, the scene's set-up not counted) is the figure
// to compare.
#include "hkpCompoundShapes.h"
#include "hkpPlaneShape.h"
#include "hkpShapeUtilities.h"
#include "hkpWorld.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// Both benchmarks rebuild the scene in every iteration with the clock paused, time 120 steps (two
// simulated seconds) and pause again to tear it down. boxPlace gives them the same starting
// layout, and the Bullet scene repeats the kit's box size, mass and iteration count, so the two
// step_time figures can be set side by side. The kit run also carries a listener that counts
// contact points, and its cost is part of the timed steps.
constexpr int kSteps = 120;
constexpr float kStep = 1.0f / 60.0f;

// Box i of n: a square grid of columns, layers stacked with small gaps.
void boxPlace(int i, int n, float& x, float& y, float& z)
{
    // 100 boxes make 4 layers of 25, 1000 make 10 layers of 100. With n = 1000, i = 137 falls in
    // column 37 of layer 1: x = 1.2 * (7 - 5) = 2.4, z = 1.2 * (3 - 5) = -2.4, y = 1.7.
    const int side = n >= 1000 ? 10 : 5;
    const int column = i % (side * side);
    const int layer = i / (side * side);
    x = 1.2f * static_cast<float>(column % side - side / 2);
    z = 1.2f * static_cast<float>(column / side - side / 2);
    // With a half extent of 0.5 the lowest boxes start 0.1 above the plane and the layers 0.1
    // apart, so every layer has a short drop.
    y = 0.6f + 1.1f * static_cast<float>(layer);
}

// Adds up the points at every callback, so a contact that lasts is counted again each time it is
// processed; the sum is not a number of distinct contacts.
class KitCollisionCounter : public hkpCollisionListener {
public:
    void contactProcessCallback(hkpContactProcessEvent& event) override { points += event.m_collisionData->getNumContactPoints(); }
    long points = 0;
};

void BM_KitBoxesSettling(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    long contacts = 0;
    for (auto _ : state) {
        state.PauseTiming();
        hkpWorldCinfo info;
        info.setupSolverInfo(hkpWorldCinfo::SOLVER_TYPE_8ITERS_HARD);
        info.setBroadPhaseWorldSize(10000.0f);
        auto* world = new hkpWorld(info);
        auto* filter = new hkpCollisionFilterList;
        world->setCollisionFilter(filter);
        filter->removeReference();
        // Lives on this iteration's stack, so it must be taken off the world before the scope
        // ends.
        KitCollisionCounter counter;
        world->addCollisionListener(&counter);
        {
            hkpRigidBodyCinfo ground;
            ground.m_shape = new hkpPlaneShape(hkVector4(0, 1, 0, 0), hkVector4(0, 0, 0), hkVector4(100, 1, 100));
            ground.m_motionType = hkpMotion::MOTION_FIXED;
            auto* body = new hkpRigidBody(ground);
            world->addEntity(body);
            body->removeReference();
            ground.m_shape->removeReference();
        }
        auto* box = new hkpBoxShape(hkVector4(0.5f, 0.5f, 0.5f), 0.0f);
        for (int i = 0; i < n; ++i) {
            hkpRigidBodyCinfo c;
            c.m_shape = box;
            boxPlace(i, n, c.m_position(0), c.m_position(1), c.m_position(2));
            // Writes mass and inertia for 1 kg into the construction info, so it has to run before
            // the body is made from it.
            hkpInertiaTensorComputer::setShapeVolumeMassProperties(box, 1.0f, c);
            auto* body = new hkpRigidBody(c);
            world->addEntity(body);
            body->removeReference();
        }
        box->removeReference();
        state.ResumeTiming();

        for (int s = 0; s < kSteps; ++s)
            world->stepDeltaTime(kStep);

        state.PauseTiming();
        contacts += counter.points;
        world->removeCollisionListener(&counter);
        world->removeReference();
        state.ResumeTiming();
    }
    // Inverted, the rate is time / (iterations * 120), in seconds: an iteration of 240 ms gives 2
    // ms a step.
    state.counters["step_time"] = benchmark::Counter(kSteps, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["contact_points"] = benchmark::Counter(static_cast<double>(contacts), benchmark::Counter::kAvgIterations);
}

void BM_BulletBoxesSettling(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        // Each object is handed to the later ones as a raw pointer. The world is declared after
        // the four it uses, so it is destroyed before them.
        auto config = std::make_unique<btDefaultCollisionConfiguration>();
        auto dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
        auto broadphase = std::make_unique<btDbvtBroadphase>();
        auto solver = std::make_unique<btSequentialImpulseConstraintSolver>();
        auto world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), config.get());
        world->setGravity(btVector3(0, -9.8f, 0));
        world->getSolverInfo().m_numIterations = 8;
        btStaticPlaneShape plane(btVector3(0, 1, 0), 0);
        // Zero mass makes the body static in Bullet.
        btRigidBody ground(btRigidBody::btRigidBodyConstructionInfo(0, nullptr, &plane));
        world->addRigidBody(&ground);
        btBoxShape box(btVector3(0.5f, 0.5f, 0.5f));
        // Matches the zero radius given to the kit's box.
        box.setMargin(0);
        btVector3 inertia;
        box.calculateLocalInertia(1, inertia);
        std::vector<std::unique_ptr<btRigidBody>> bodies;
        for (int i = 0; i < n; ++i) {
            float x, y, z;
            boxPlace(i, n, x, y, z);
            btRigidBody::btRigidBodyConstructionInfo c(1, nullptr, &box, inertia);
            c.m_startWorldTransform.setOrigin(btVector3(x, y, z));
            c.m_friction = 0.5f;
            c.m_restitution = 0.4f;
            // The world keeps raw pointers to the bodies; holding them by unique_ptr keeps their
            // addresses fixed while the vector grows.
            bodies.push_back(std::make_unique<btRigidBody>(c));
            world->addRigidBody(bodies.back().get());
        }
        state.ResumeTiming();

        // With zero substeps allowed, Bullet takes one step of exactly the time passed in, with no
        // accumulated remainder or interpolation, so each call is one solver step as in the kit's
        // loop.
        for (int s = 0; s < kSteps; ++s)
            world->stepSimulation(kStep, 0, kStep);

        state.PauseTiming();
        // The bodies, shapes and ground are declared after the world and so die before it; they
        // are removed first to leave it no dangling pointers.
        for (auto& b : bodies)
            world->removeRigidBody(b.get());
        world->removeRigidBody(&ground);
        state.ResumeTiming();
    }
    state.counters["step_time"] = benchmark::Counter(kSteps, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_KitBoxesSettling)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BulletBoxesSettling)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// Twenty agents of the eleven-part test body, side by side on a floor, each
// holding its lying pose; then twenty at work, five each standing in
// balance, writhing, reaching for a point and seeking a moving one. Every iteration is one frame as the host runs it;
// kit_ms is the kit's pre-step, step and output update together, physics_ms
// the world's step, both per frame.
#include "sdk/vurizize/tests/KitTestSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

namespace {

constexpr int kAgents = 20;
constexpr float kStep = 1.0f / 60.0f;

// Frames as the host runs them, each after `before`; kit_ms and physics_ms per frame.
template <typename Before>
void timeFrames(benchmark::State& state, kittest::KitScene& scene, Before before)
{
    using Clock = std::chrono::steady_clock;
    double kit = 0.0, physics = 0.0;
    for (auto _ : state) {
        before();
        const auto t0 = Clock::now();
        scene.context->preStep(kStep);
        const auto t1 = Clock::now();
        scene.world->stepDeltaTime(kStep);
        const auto t2 = Clock::now();
        scene.context->step(kStep);
        scene.context->updateOutput(kStep);
        const auto t3 = Clock::now();
        kit += std::chrono::duration<double, std::milli>((t1 - t0) + (t3 - t2)).count();
        physics += std::chrono::duration<double, std::milli>(t2 - t1).count();
    }
    state.counters["kit_ms"] = benchmark::Counter(kit, benchmark::Counter::kAvgIterations);
    state.counters["physics_ms"] = benchmark::Counter(physics, benchmark::Counter::kAvgIterations);
}

void BM_KitTwentyBodiesHoldingAPose(benchmark::State& state)
{
    kittest::KitScene scene;
    for (int i = 0; i < kAgents; ++i) {
        ART::Agent* agent = scene.context->createAgent(kittest::kBodyRig);
        std::vector<ART::Matrix44> pose = kittest::restPose(*scene.context, agent);
        kittest::movePose(pose, static_cast<float>(i % 5) * 2.0f, 0.07f, static_cast<float>(i / 5) * 2.0f);
        scene.context->setComponentTransforms(agent, pose.data(), 11, 0);
        scene.context->insertAgent(agent);
        scene.send(agent, "hold pose");
    }
    for (int i = 0; i < 30; ++i)
        scene.frame(kStep);
    timeFrames(state, scene, [] {});
}
BENCHMARK(BM_KitTwentyBodiesHoldingAPose)->Unit(benchmark::kMillisecond)->Iterations(600);

void BM_KitTwentyBodiesBalancingWrithingReachingSeeking(benchmark::State& state)
{
    kittest::KitScene scene;
    float target[3] = {0, 1, 0};
    scene.context->registerDynamicVector(1, target);
    for (int i = 0; i < kAgents; ++i) {
        ART::Agent* agent = scene.context->createAgent(kittest::kBodyRig);
        const int job = i % 4;
        const float x = static_cast<float>(i % 5) * 2.0f, z = static_cast<float>(i / 5) * 2.0f;
        std::vector<ART::Matrix44> pose = job == 0 ? kittest::standingPose(*scene.context, agent, x, z) : kittest::restPose(*scene.context, agent);
        if (job != 0)
            kittest::movePose(pose, x, 0.08f, z);
        scene.context->setComponentTransforms(agent, pose.data(), 11, 0);
        scene.context->insertAgent(agent);
        ART::MessageParams params;
        switch (job) {
        case 0: scene.send(agent, "balance"); break;
        case 1: scene.send(agent, "writhe"); break;
        case 2:
            params.addFloat("targetX", x + 0.45f);
            params.addFloat("targetY", 0.5f);
            params.addFloat("targetZ", z + 0.3f);
            scene.send(agent, "hold pose");
            scene.send(agent, "reach", params);
            break;
        case 3:
            params.addInt("dynamicTarget", 1);
            params.addBool("useLookAt", true);
            scene.send(agent, "seek", params);
            break;
        }
    }
    for (int i = 0; i < 30; ++i)
        scene.frame(kStep);
    int frame = 0;
    // the seekers' target wanders
    timeFrames(state, scene, [&] { target[0] = 0.5f * std::sin(static_cast<float>(frame++) * kStep); });
}
BENCHMARK(BM_KitTwentyBodiesBalancingWrithingReachingSeeking)->Unit(benchmark::kMillisecond)->Iterations(600)->Repetitions(5);

} // namespace

// The game camera: one frame's update (a timed blend toward a moving eye and
// target, with its locator and render record), and FitFov over 48 spheres.

#include "engine/entity/LocationManager.h"
#include "engine/entity/Ren.h"
#include "engine/root/EngineTime.h"
#include "game/camera/CameraGeometry.h"
#include "game/camera/QVGameCamera.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

void BM_CameraUpdate(benchmark::State& state)
{
    using namespace Morvek;
    RenInitTable(false);
    gpLocationManager = new LocationManager;
    gEngineGameTime = 0.0f;
    {
        QVGameCamera camera;
        const VintraMath::Vec4 eye(0, 3, 10, 1), target(0, 1, 0, 1);
        camera.SetupCamera(GameCamera::PosParams::Manual(kImmediate, 0.0f, &eye, &target));
        camera.SetupCamera(GameCamera::PosParams(kTimeLerp, 1.0e6f, GameCamera::kFly));
        int frame = 0;
        for (auto _ : state) {
            gEngineGameTime += 1.0f / 30.0f;
            const float a = float(++frame) * 0.01f;
            camera.ApplyPosition(VintraMath::Vec4(10 * std::cos(a), 3, 10 * std::sin(a), 1), target, 1.0f / 30.0f);
            camera.Update(1.0f / 30.0f);
            benchmark::DoNotOptimize(camera.mCamera.viewProjection);
        }
    }
    delete gpLocationManager;
    gpLocationManager = nullptr;
    RenDisposeTable();
    gEngineGameTime = 0.0f;
}
BENCHMARK(BM_CameraUpdate);

void BM_FitFov48(benchmark::State& state)
{
    std::vector<VintraMath::Vec4> spheres;
    for (int i = 0; i < 48; ++i)
        spheres.emplace_back(float(i % 8) - 4.0f, float(i / 8) * 0.5f, -10.0f - float(i % 5), 0.5f + 0.05f * float(i % 3));
    const VintraMath::Vec4 eye(0, 2, 5, 1);
    for (auto _ : state) {
        VintraMath::Vec4 target(0, 1, -10, 1);
        benchmark::DoNotOptimize(Morvek::FitFov(target, 70.0f, eye, spheres.data(), 48, 4, 0.5f));
        benchmark::DoNotOptimize(target);
    }
}
BENCHMARK(BM_FitFov48);

} // namespace

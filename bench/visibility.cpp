// One frame of the game visibility system: 20,000 render items spread over a
// 400-unit square, four views looking out from the centre in the four
// directions (so each item is seen by about one of them), 64 point lights.
// Each iteration registers the views and runs the whole update: item
// visibility with the fades, level of detail, the draw-list sort over the
// visible list and light assignment. Items per millisecond are reported as
// the "items" rate (per second, divide by 1,000).

#include "JovTech/System/MorvekRenderer/Visibility/GameVisibilitySystem.h"
#include "JovTech/System/MorvekRenderer/Scene/Light.h"
#include "JovTech/System/MorvekRenderer/MorvekGfx.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderItem.h"
#include "JovTech/System/MorvekRenderer/Scene/View.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using namespace Morvek;

constexpr uint32_t kItems = 20000;
constexpr int kViews = 4;
constexpr int kLights = 64;

struct Frame {
    MorvekGfx gfx;
    std::vector<std::unique_ptr<View>> views;
    std::vector<Light> lights = std::vector<Light>(kLights);
    std::vector<Light*> lightPointers;

    Frame()
    {
        gpMorvekGfx = &gfx;
        gfx.NextFrameId();
        InitRenderItemPool();
        uint32_t seed = 12345;
        auto next = [&seed] { seed = seed * 1664525u + 1013904223u; return float(seed >> 8) / float(1u << 24); };
        for (uint32_t i = 0; i < kItems; ++i) {
            RenderItem* item = AllocRenderItem(i % 7 == 0 ? 0x11 : 0x1);
            RenderItemHeader* h = item->header;
            h->world.m[3][0] = next() * 400.0f - 200.0f;
            h->world.m[3][1] = next() * 20.0f;
            h->world.m[3][2] = next() * 400.0f - 200.0f;
            h->halfExtents = VintraMath::Vec4(0.5f + next(), 0.5f + next(), 0.5f + next(), 0.0f);
            h->unscaled = 1;
            h->fadeDistance = 120.0f;
            h->fadeRange = 40.0f;
            h->frameId = gfx.GetFrameId();
        }
        const float targets[kViews][3] = {{0, 0, -1}, {1, 0, 0}, {0, 0, 1}, {-1, 0, 0}};
        const float eye[3] = {0, 2, 0}, up[3] = {0, 1, 0};
        for (int v = 0; v < kViews; ++v) {
            views.push_back(std::make_unique<View>("bench"));
            const float target[3] = {targets[v][0], 2.0f + targets[v][1], targets[v][2]};
            views.back()->camera.SetPerspective(90.0f, 1.0f, 0.1f, 1000.0f, false);
            views.back()->camera.LookAt(eye, target, up);
        }
        for (int i = 0; i < kLights; ++i) {
            Light& light = lights[i];
            light.Init(kLightPoint);
            light.ApplyType();
            light.flags |= kLightEnabled;
            light.header.position = VintraMath::Vec4(next() * 400.0f - 200.0f, 5.0f, next() * 400.0f - 200.0f, 1.0f);
            light.range = 20.0f;
            light.data.colour = VintraMath::Vec4(1, 1, 1, 1);
            light.data.intensity = 1.0f + next();
            light.sectorWords[0] = light.sectorWords[1] = ~0u;
            light.mask[0] = 1;
            lightPointers.push_back(&light);
        }
        GameVisibilitySystem::SetLights(lightPointers.data(), kLights);
    }
    ~Frame()
    {
        GameVisibilitySystem::SetLights(nullptr, 0);
        GameVisibilitySystem::ResetViews();
        InitRenderItemPool();
        gpMorvekGfx = nullptr;
    }
};

void BM_VisibilityUpdate(benchmark::State& state)
{
    Frame frame;
    uint32_t visible = 0;
    for (auto _ : state) {
        GameVisibilitySystem::ResetViews();
        for (int v = 0; v < kViews; ++v)
            GameVisibilitySystem::AddView(frame.views[v].get(), v == 0, true, false, 0x1800313, false, 1.0f, 0, 0x1, 0x10);
        GameVisibilitySystem::Update();
        RestoreInstanceVisibilityFlags();
        visible = GameVisibilitySystem::GetVisibleCount();
    }
    state.counters["visible"] = visible;
    state.SetItemsProcessed(int64_t(state.iterations()) * kItems);
}
BENCHMARK(BM_VisibilityUpdate)->Unit(benchmark::kMicrosecond);

} // namespace



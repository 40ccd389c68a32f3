// The HUD's enemy status bars and target brackets over a scene of 30 enemies
// in front of the camera, each hit by the player a moment ago (the clock
// stands, so every bar keeps showing), with the player's target moving to
// the next of five of them every frame; the brackets fade out over 10 s
// instead of 0.1 s, so the five statuses of the last five targets all stay in
// use. Each frame updates both and records their quads; the empty frame does
// the same bookkeeping without the HUD.
#include "game/ui/NonKivraUI.h"
#include "game/ui/tests/HudFakes.h"

#include <benchmark/benchmark.h>

namespace {

using VintraMath::Vec4;

class HudBarsScene {
public:
    static constexpr int kEnemies = 30;
    static constexpr Morvek::RenID kFirstEnemy = 10;

    HudBarsScene()
    {
        textures.statusBarFill = HudTest::FakeTexture(0);
        textures.statusBarOverlay = HudTest::FakeTexture(1);
        textures.bracket = HudTest::FakeTexture(2);
        textures.bracketSmoke = HudTest::FakeTexture(3);
        ui.fadeOutTime = 10.0f;
        for (int i = 0; i < kEnemies; ++i) {
            HudTest::Character c;
            c.position = Vec4(float(i % 6) * 2.0f - 5.0f, 0.0f, -6.0f - float(i / 6) * 3.0f, 1.0f);
            c.health = 20.0f + float(i);
            scene.characters[kFirstEnemy + Morvek::RenID(i)] = c;
            ui.NotifyEnemyHit(kFirstEnemy + Morvek::RenID(i), scene);
        }
    }
    void Step()
    {
        scene.target = kFirstEnemy + Morvek::RenID(frame++ % 5);
        draw.Clear();
    }

    HudTest::FakeScene scene;
    HudTest::Recorder draw;
    Morvek::HudTextures textures;
    Morvek::NonKivraUI ui;
    int frame = 0;
};

void BM_HudBarsFrame(benchmark::State& state)
{
    HudBarsScene s;
    for (int i = 0; i < 60; ++i) {   // the bars and brackets faded in
        s.Step();
        s.ui.UpdateEnemyStatusBars(s.scene, s.textures, s.draw);
        s.ui.UpdateTargetBrackets(s.scene, s.textures, s.draw);
    }
    size_t quads = 0;
    for (auto _ : state) {
        s.Step();
        s.ui.UpdateEnemyStatusBars(s.scene, s.textures, s.draw);
        s.ui.UpdateTargetBrackets(s.scene, s.textures, s.draw);
        quads = s.draw.quads.size();
        benchmark::DoNotOptimize(quads);
    }
    int statuses = 0;
    for (int i = 0; i < Morvek::NonKivraUI::kTargetStatuses; ++i)
        statuses += s.ui.Status(i).ren != 0;
    state.counters["bars"] = double(s.ui.BarsInUse());
    state.counters["bracket_statuses"] = double(statuses);
    state.counters["quads_per_frame"] = double(quads);
}
BENCHMARK(BM_HudBarsFrame)->Unit(benchmark::kMicrosecond);

void BM_HudBarsEmptyFrame(benchmark::State& state)
{
    HudBarsScene s;
    for (auto _ : state) {
        s.Step();
        benchmark::DoNotOptimize(s.draw.quads.size());
    }
}
BENCHMARK(BM_HudBarsEmptyFrame)->Unit(benchmark::kMicrosecond);

} // namespace
